// Where the application and the user's files live on this machine.
#pragma once

#include <string>

class CAppUtil {
public:
    // The folder of the running executable (/proc/self/exe), or $BRIMVALE_APP_DIR when set.
    static std::string GetAppPath();
    // $XDG_DOCUMENTS_DIR, else DOCUMENTS of ~/.config/user-dirs.dirs, else ~/Documents when it
    // exists, else $HOME.
    static std::string GetMyDocumentFolder();
    // Shared components outside the application: /usr/lib/brimvale-common.
    static std::string GetCommonFileFolder();
    // $XDG_CONFIG_HOME/brimvale (default ~/.config/brimvale).
    static std::string GetUserConfigFolder();
    // $XDG_STATE_HOME/brimvale (default ~/.local/state/brimvale).
    static std::string GetUserStateFolder();
    // The window's settings file (last folders, last profile). A portable copy, whose config/
    // folder we may write to, keeps it there as config/config.ini; otherwise (an installed copy)
    // it is config.ini in GetUserConfigFolder(), made from the shipped config/config.ini the
    // first time. The window, the CLI and the tests all ask here.
    static std::string GetSettingsFilePath();
};
