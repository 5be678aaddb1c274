/*
 * Checks what the program settles around its window: the files named on the command line, the
 * compiled-in icon, the desktop entry and the language of Qt's own dialogs. The first three tests
 * only read. The language test changes environment variables and the loaded language pack, which
 * belong to the whole process, so it sets up and releases them for each case.
 */
#include "ui/converter_app.h"

#include "app_folder.h"
#include "platform/language_pack.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(ConverterAppTest, CommandLineFilesBecomeAbsolutePaths) {
    const std::string here = std::filesystem::current_path().string();
    // The first element is the program's name and is dropped. Relative names are resolved against
    // the current folder and "." and ".." are folded away, so sub/../my film.avi becomes my
    // film.avi in that folder. "--odd" counts as a file name, not as an option.
    const std::vector<std::string> sources = CConverterApp::GetSourceArguments(
        {"brimvale", "clip.mkv", "sub/../my film.avi", "/videos/./a.mp4", "--odd"});
    EXPECT_EQ(sources, (std::vector<std::string>{here + "/clip.mkv", here + "/my film.avi",
                                                 "/videos/a.mp4", here + "/--odd"}));
    EXPECT_TRUE(CConverterApp::GetSourceArguments({"brimvale"}).empty());
    // The bytes stay as given, so the window can refuse a name that is no UTF-8.
    EXPECT_EQ(CConverterApp::GetSourceArguments({"brimvale", "/v/bad\xff.mp4"}),
              std::vector<std::string>{"/v/bad\xff.mp4"});
}

TEST(ConverterAppTest, TheIconIsCompiledInAndDrawable) {
    // The ":/" prefix names a Qt resource inside the program, so no file on disk is involved.
    // Asking for a pixmap forces the SVG to be drawn.
    const QIcon icon(":/brimvale.svg");
    EXPECT_FALSE(icon.pixmap(48, 48).isNull()) << "Qt's SVG plugin (libqt6svg6) is missing";
}

// The menu entry runs the installed program with the chosen file and offers it for video and
// audio files only.
TEST(ConverterAppTest, TheDesktopEntryOpensVideoAndAudioFiles) {
    // If the file cannot be opened, the loop below does not run and exec stays empty, so the Exec
    // check fails.
    std::ifstream entry(BRIMVALE_SOURCE_DIR "/data/brimvale.desktop");
    std::vector<std::string> mimeTypes;
    std::string line;
    std::string exec;
    std::string iconName;
    while (std::getline(entry, line)) {
        // rfind with position 0 looks only at the start of the line, which makes it a prefix test.
        // The substr offsets are the lengths of the keys: 5 for "Exec=" and "Icon=", 9 for
        // "MimeType=".
        if (line.rfind("Exec=", 0) == 0) {
            exec = line.substr(5);
        } else if (line.rfind("Icon=", 0) == 0) {
            iconName = line.substr(5);
        } else if (line.rfind("MimeType=", 0) == 0) {
            std::stringstream list(line.substr(9));
            // A closing semicolon adds no empty entry: "video/mp4;audio/mpeg;" gives two types. An
            // empty entry in the middle would be kept and fail the prefix check below.
            for (std::string type; std::getline(list, type, ';');) {
                mimeTypes.push_back(type);
            }
        }
    }
    EXPECT_EQ(exec, "brimvale %F"); // several files reach one window
    EXPECT_TRUE(std::filesystem::exists(BRIMVALE_SOURCE_DIR "/data/" + iconName + ".svg"));
    // Stops here on a short list, since the loop that follows would pass without checking anything
    // if the list were empty.
    ASSERT_GT(mimeTypes.size(), 10u);
    for (const std::string& type : mimeTypes) {
        // application/ is accepted as well because some media containers are registered there,
        // application/ogg for one.
        EXPECT_TRUE(type.rfind("video/", 0) == 0 || type.rfind("audio/", 0) == 0 ||
                    type.rfind("application/", 0) == 0)
            << type;
        EXPECT_EQ(type.find('*'), std::string::npos) << "listed one by one: " << type;
    }
    for (const char* wanted : {"video/mp4", "video/x-matroska", "audio/mpeg", "audio/flac"}) {
        EXPECT_NE(std::find(mimeTypes.begin(), mimeTypes.end(), wanted), mimeTypes.end()) << wanted;
    }
}

struct QtTextCase {
    const char* name;
    const char* lcAll; // null: unset
    const char* lcMessages;
    const char* lang;
    const char* pack; // config/lang/<pack>.ini beside en.ini; null: none
    bool bGerman;     // Qt's dialogs then speak German
};

// Qt's own dialogs speak the window's language: the one its language pack was chosen for, from
// LC_ALL, LC_MESSAGES or LANG; never a language the window itself does not show.
TEST(ConverterAppTest, QtsOwnDialogsSpeakTheLanguageOfTheWindow) {
    // In "LC_ALL C" a German pack is present and LANG asks for German, but LC_ALL comes first, so
    // the dialogs stay English. In the French case only en and de exist, so Qt must not switch to
    // French by itself. The xx case is the reverse: there is a pack for the window but no Qt
    // translation to install.
    const QtTextCase cases[] = {
        {"LANG", nullptr, nullptr, "de_DE.UTF-8", "de", true},
        {"LC_ALL before LANG", "de_DE.UTF-8", nullptr, "en_US.UTF-8", "de", true},
        {"LC_MESSAGES before LANG", nullptr, "de_AT.UTF-8", "C", "de", true},
        {"LC_ALL C", "C", nullptr, "de_DE.UTF-8", "de", false},
        {"no pack of ours for French", nullptr, nullptr, "fr_FR.UTF-8", "de", false},
        {"no German pack", nullptr, nullptr, "de_DE.UTF-8", nullptr, false},
        {"a pack Qt has no texts for", nullptr, nullptr, "xx_XX.UTF-8", "xx", false},
    };
    for (const QtTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAppFolder folder;
        folder.WriteLanguage();
        if (c.pack != nullptr) {
            testsupport::WriteTextFile(folder.ConfigFile("lang/" + std::string(c.pack) + ".ini"),
                                       "[text]\n10000=Datei\n");
        }
        // Has to come after the folder, whose constructor sets LC_ALL to en_US.UTF-8; set earlier,
        // the case's values would be overridden.
        ScopedEnv env;
        env.Set("LC_ALL", c.lcAll);
        env.Set("LC_MESSAGES", c.lcMessages);
        env.Set("LANG", c.lang);
        // Done once the files and variables of this case are in place, so that a pack loaded
        // earlier does not decide the result. The release at the end of the loop keeps this case's
        // pack from reaching later tests.
        CLanguagePack::Release();
        {
            // A QTranslator takes itself out of the application when destroyed, so the inner block
            // lets each case start untranslated. It is declared before the dialogs and so outlives
            // them, and it is installed before they are built and take their texts.
            QTranslator translator;
            EXPECT_EQ(CConverterApp::InstallQtTranslation(translator), c.bGerman);

            QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
            EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().toStdString(),
                      c.bGerman ? "Abbrechen" : "Cancel");
            QFileDialog dialog;
            // Only Qt's own dialog has child widgets to look up; a native one would leave the
            // labels out of reach. The object names used below are those Qt gives them internally,
            // hence the null checks before use.
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            const QLabel* lookIn = dialog.findChild<QLabel*>("lookInLabel");
            const QLabel* fileName = dialog.findChild<QLabel*>("fileNameLabel");
            ASSERT_NE(lookIn, nullptr);
            ASSERT_NE(fileName, nullptr);
            EXPECT_EQ(lookIn->text().toStdString(), c.bGerman ? "Suchen in:" : "Look in:");
            EXPECT_EQ(fileName->text().toStdString(), c.bGerman ? "Datei&name:" : "File &name:");
            const auto* dialogButtons = dialog.findChild<QDialogButtonBox*>("buttonBox");
            ASSERT_NE(dialogButtons, nullptr);
            EXPECT_EQ(dialogButtons->button(QDialogButtonBox::Open)->text().toStdString(),
                      c.bGerman ? "&Öffnen" : "&Open");
            EXPECT_EQ(dialogButtons->button(QDialogButtonBox::Cancel)->text().toStdString(),
                      c.bGerman ? "Abbrechen" : "Cancel");
        }
        CLanguagePack::Release();
    }
}

} // namespace
