# Shared by the scripts that photograph Brimvale's window (sourced, not run): an application
# folder of its own, a virtual X server with openbox, the built program started in German, and
# the window captured with its frame. The caller sets $work (an empty temporary folder) and $app
# (the build's application folder) first, and calls shot_cleanup when it exits.
# Needs: xvfb openbox xdotool x11-utils imagemagick.

shot_pids=""

shot_cleanup() {
    for pid in $shot_pids; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}

# An application folder of its own, so that a shot neither reads nor changes the build's
# settings; $1 is the profile the window starts with. Sources go to $work/media.
shot_app_folder() {
    mkdir -p "$work/app/config" "$work/home" "$work/media"
    ln -s "$app/brimvale" "$app/convert" "$work/app/"
    cp -r "$app/config/." "$work/app/config/"
    printf '[convert]\nRegPath=Software\\Brimvale\\Shot\nLastProfileItem=%s\n' "$1" \
        >"$work/app/config/config.ini"
}

# A 1024x640 screen with openbox on it; DISPLAY and the user's folders point there.
shot_display() {
    Xvfb -displayfd 3 -screen 0 1024x640x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    shot_pids="$! $shot_pids"
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.state"
    openbox >/dev/null 2>&1 &
    shot_pids="$! $shot_pids"
    sleep 1
}

# Starts the window in German with the arguments given; sets app_pid and window, and activates
# the window.
shot_start_window() {
    # The language pack follows LANG.
    LANG=de_DE.UTF-8 LC_ALL="" LC_MESSAGES="" BRIMVALE_APP_DIR="$work/app" QT_QPA_PLATFORM=xcb \
        "$app/brimvale" "$@" >/dev/null 2>&1 &
    app_pid=$!
    shot_pids="$app_pid $shot_pids"
    window=$(xdotool search --sync --onlyvisible --pid "$app_pid" | head -1)
    sleep 1
    xdotool windowactivate --sync "$window"
}

# The window with its frame, as the window manager draws it, and whatever lies over it, into $1.
# xwininfo gives the client area's place on the screen, the frame extents what lies around it.
shot_capture() {
    local left right top bottom width height x y
    read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | cut -d= -f2 | tr ',' ' ')
    width=$(($(shot_geometry Width) + left + right))
    height=$(($(shot_geometry Height) + top + bottom))
    x=$(($(shot_geometry 'Absolute upper-left X') - left))
    y=$(($(shot_geometry 'Absolute upper-left Y') - top))
    import -window root -crop "${width}x${height}+${x}+${y}" +repage "$1"
    echo "wrote $1"
}

shot_geometry() { xwininfo -id "$window" | awk -v key="$1" -F: '$1 ~ key { print $2 + 0 }'; }

# Waits up to ten seconds for the window's process to end; false if it is still there.
shot_wait_for_end() {
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || return 0; sleep 0.1; done
    return 1
}
