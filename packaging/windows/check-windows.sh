#!/usr/bin/env bash
# Checks the Windows build under wine, on a private Xvfb display.
#
# --program: runs build-win/dist/kelvane.exe (from `make windows`) from a
#   folder whose name holds Chinese characters and a space, and drives it like
#   a user (xdotool; the clipboard read and written with xclip):
#   - the window titled "Kelvane" appears;
#   - sequence mode on a small slice page puts the replaced code on the clipboard;
#   - smart mode, with a picture picked in the file dialog from a folder named
#     in Chinese and the links on an https server on 127.0.0.1, pairs them by
#     size, and a slice whose upload is its WebP re-encoding by content;
#   - the preview writes yl.html (GB18030) into the program's folder and hands
#     it to the browser;
#   - with the slices in "新建文件夹 (2)\详情页 切片\images" under Chinese
#     names, the preview points every slice at its file and smart mode pairs
#     them;
#   - Esc closes the window and the program ends;
#   - started afresh at 96 and at 144 DPI, each mode's instructions in the
#     link box show down to their last line, and both edit boxes have their
#     frames, in a screenshot ($work/instructions-*.png).
#   Then kelvane_probe.exe: one download through the download loop alone, the shipped
#   libcurl's build (Schannel, HTTP/2), the program's folder and cache
#   folder as the platform code finds them, and one slice in every picture
#   format smart mode reads (JPEG, PNG, GIF, BMP, WebP) decoded with the
#   image plugins dist/ ships;
#   then the system's manual proxy, written with `wine reg add` as the
#   Settings app writes it, with a stand-in proxy on 127.0.0.1: followed,
#   its exceptions honoured, and one out of reach named as such.
#   Wine's Schannel does not verify certificates, and libcurl offers no ALPN
#   under wine, so the verification against the Windows certificate store and
#   HTTP/2 show on Windows only; here the https path (libcurl with Schannel,
#   HTTP/1.1) is what is checked.
# --tests: runs the cross-compiled text, engine and platform test programs
#   (make windows-test builds them) on wine's Windows runtime: UTF-16 wchar_t,
#   the MinGW C++ library, ICU's Windows build, the wide-character file calls;
#   each must pass every test.
# --installer: installs kelvane-*-win64-setup.exe (from `make package-windows`)
#   silently for the current user and for all users, compares the installed
#   files with dist/, checks the Start-menu entry and the uninstall entry, and
#   uninstalls silently (the pages the program writes into its folder go
#   too, and the folder with them); then, in both modes, a silent install into a folder
#   chosen with /D= whose name holds Chinese and a space (once more with the
#   option quoted).
# Usage: packaging/windows/check-windows.sh [--program] [--tests] [--installer] [build folder]
#   (no option: --program; the build folder defaults to build-win)
set -euo pipefail
cd "$(dirname "$0")/../.."
check_program=0
check_installer=0
check_tests=0
win_dir=build-win
for arg in "$@"; do
    case "$arg" in
        --program) check_program=1 ;;
        --installer) check_installer=1 ;;
        --tests) check_tests=1 ;;
        -*) echo "unknown option $arg" >&2; exit 2 ;;
        *) win_dir=$arg ;;
    esac
done
[ $check_program = 1 ] || [ $check_installer = 1 ] || [ $check_tests = 1 ] || check_program=1
win_dir=$(realpath "$win_dir")
dist=$win_dir/dist
if [ $check_program = 1 ] || [ $check_installer = 1 ]; then
    [ -f "$dist/kelvane.exe" ] || { echo "no $dist/kelvane.exe: run make windows first" >&2; exit 1; }
fi

work=$win_dir/check
rm -rf "$work"
mkdir -p "$work"

export WINEPREFIX=$win_dir/wine WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko install prompts
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

xvfb_pid=""
app_pid=""
tls_pid=""
cleanup() {
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
    if [ -n "$tls_pid" ]; then kill "$tls_pid" 2>/dev/null || true; fi
    wineserver -k 2>/dev/null || true  # this prefix's server only
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# A display number nobody uses, chosen by Xvfb itself.
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")

screenshot() {  # screenshot NAME: the whole screen as $work/NAME.png, for a failed step
    if command -v xwd >/dev/null && command -v pnmtopng >/dev/null; then
        xwd -root | xwdtopnm 2>/dev/null | pnmtopng >"$work/$1.png" 2>/dev/null && echo "  screen: $work/$1.png"
    fi
}

# wait_for SECONDS COMMAND...: true once COMMAND succeeds, polling every 0.25 s.
wait_for() {
    local tries=$(($1 * 4))
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.25; done
    return 1
}

started=$(date +%s)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >"$work/wineboot.log" 2>&1
    wineserver --wait
fi
echo "wine prefix ready in $(($(date +%s) - started)) s"

# ---- https server ---------------------------------------------------------

# Serves the files of $tls over TLS, several connections at once, answering
# GET and HEAD with a Content-Length as picture hosts do, with a certificate
# from a throwaway authority.
tls=$work/tls
tls_port=""
start_https_server() {
    mkdir -p "$tls"
    (
        cd "$tls"
        openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
            -subj "/CN=Kelvane check CA" \
            -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
        openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=127.0.0.1"
        printf 'subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' >server.ext
        openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
            -extfile server.ext -out server.pem
    ) >"$tls/openssl.log" 2>&1 || { cat "$tls/openssl.log"; return 1; }
    local port
    for port in $(shuf -i 20000-60000 -n 10); do
        (cd "$tls" && exec python3 -c '
import http.server, ssl, sys
server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), http.server.SimpleHTTPRequestHandler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain("server.pem", "server.key")
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
' "$port") >"$tls/server.log" 2>&1 &
        tls_pid=$!
        sleep 1.5
        if kill -0 "$tls_pid" 2>/dev/null; then tls_port=$port; return 0; fi
        tls_pid=""  # the port was taken
    done
    return 1
}

# serve FILE NAME: FILE's bytes as the body of https://127.0.0.1:port/NAME
serve() { cp "$1" "$tls/$2"; }

# ---- Pictures ----------------------------------------------------------------

# make_slice_pictures FOLDER: one slice of a page, 750 x 300 (a gradient with
# shapes), as FOLDER/slice.jpg, .png, .gif, .bmp and .webp: the same picture
# in other bytes, as a picture space re-encodes an upload (cwebp for WebP).
make_slice_pictures() {
    mkdir -p "$1"
    python3 -c '
import sys
w, h = 750, 300
out = bytearray(b"P6\n%d %d\n255\n" % (w, h))
for y in range(h):
    for x in range(w):
        r, g, b = 40 + x * 180 // w, 90 + y * 120 // h, 200 - x * 120 // w
        if 60 <= x < 260 and 50 <= y < 170: r, g, b = 230, 60, 40
        if (x - 520) ** 2 + (y - 150) ** 2 < 90 ** 2: r, g, b = 250, 210, 30
        if 300 <= x < 700 and 230 <= y < 260 and x // 25 % 2 == 0: r, g, b = 20, 20, 20
        out += bytes((r, g, b))
sys.stdout.buffer.write(out)' >"$1/slice.ppm"
    (
        cd "$1"
        pnmtojpeg --quality=90 slice.ppm >slice.jpg
        pnmtopng slice.ppm >slice.png
        pnmquant 256 slice.ppm | pamtogif >slice.gif
        ppmtobmp slice.ppm >slice.bmp
        cwebp -quiet -q 80 slice.ppm -o slice.webp
    ) 2>"$1/convert.log"
    local format
    for format in jpg png gif bmp webp; do [ -s "$1/slice.$format" ] || return 1; done
}
slices=$work/slices

# ---- The program, driven like a user ---------------------------------------

# click_at WINDOW X Y [click options and button, default 1]: X Y inside the window.
click_at() {
    local window=$1 x=$2 y=$3
    shift 3
    [ $# -gt 0 ] || set -- 1
    xdotool mousemove --window "$window" "$x" "$y" click "$@"
    sleep 0.4
}
to_clipboard() { printf '%s' "$1" | xclip -selection clipboard -i; sleep 0.3; }
# Windows' clipboard holds CRLF line breaks; wine hands X11 clients LF.
clipboard() { xclip -selection clipboard -o 2>/dev/null | tr -d '\r'; }
# The windows whose title is exactly $1 (xdotool's search ignores case).
windows_titled() {
    local id
    for id in $(xdotool search --name "^$1\$" 2>/dev/null); do
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && echo "$id"
    done
    return 0
}

run_program_check() {
    local program_dir="$work/程序 文件夹"
    cp -r "$dist/." "$program_dir/"
    # The local pictures of the smart-mode run, in a folder named in Chinese.
    local pictures="$work/切片 图片/images"
    mkdir -p "$pictures"
    head -c 31000 /dev/urandom >"$pictures/page_01.jpg"
    head -c 47000 /dev/urandom >"$pictures/page_02.jpg"
    serve "$pictures/page_01.jpg" up-a.jpg
    serve "$pictures/page_02.jpg" up-b.jpg
    # A slice the picture space re-encoded as WebP, served under a name as
    # shop pages link them: other bytes, the same picture.
    cp "$slices/slice.jpg" "$pictures/page_03.jpg"
    serve "$slices/slice.webp" up-c.jpg_.webp

    # Windows opens .html files with the default browser; the fresh prefix has
    # no such association. The "browser" records what it was asked to open.
    wine reg add 'HKCR\.html' /ve /d htmlfile /f >/dev/null 2>&1
    cat >"$work/browser.sh" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$work/browser-opened"
EOF
    chmod +x "$work/browser.sh"
    wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$work/browser.sh" /f >/dev/null 2>&1

    (cd "$program_dir" && exec wine kelvane.exe) >"$work/kelvane.log" 2>&1 &
    app_pid=$!

    local window=""
    find_window() { window=$(windows_titled Kelvane | head -n 1); [ -n "$window" ]; }
    if wait_for 60 find_window; then
        pass "window titled Kelvane appeared after $(($(date +%s) - started)) s" \
            "($(xdotool getwindowgeometry "$window" | tail -n 1 | tr -s ' '))"
    else
        fail "no window titled Kelvane within 60 s"
        screenshot no-window
        return
    fi

    # Points inside the window (see MainWindow::create_controls).
    local code_box="322 113" smart_radio="198 258" choose_button="302 257" sequence_radio="382 258"
    local replace_button="506 254" preview_button="591 254" links_box="321 369"
    # paste_into X Y TEXT: replaces the content of the edit box at X Y.
    paste_into() {
        to_clipboard "$3"
        click_at "$window" "$1" "$2"
        xdotool key ctrl+a ctrl+v
        sleep 0.4
    }
    local want=""
    clipboard_is_want() { [ "$(clipboard)" = "$want" ]; }

    # Sequence mode: the links box first shows the mode's instructions.
    paste_into $code_box $'<table>\n<tr><td><img src="images/page_01.jpg" width="750"></td></tr>\n<tr><td><img src="images/页面_02.jpg" alt="第二张"></td></tr>\n</table>'
    click_at "$window" $sequence_radio
    paste_into $links_box $'http://img.example.com/a1.jpg\nhttp://img.example.com/图2.jpg'
    click_at "$window" $replace_button
    want=$'<table>\n<tr><td><img src="http://img.example.com/a1.jpg" width="750"></td></tr>\n<tr><td><img src="http://img.example.com/图2.jpg" alt="第二张"></td></tr>\n</table>'
    if wait_for 10 clipboard_is_want; then
        pass "sequence mode put the replaced code on the clipboard"
    else
        fail "sequence mode: the clipboard holds something else"
        diff <(printf '%s\n' "$want") <(clipboard; echo) || true
        screenshot sequence-mode
    fi

    # Smart mode: pick page_01.jpg in the file dialog (its file name box has
    # the focus), then the links in another order; sizes pair the first two,
    # the content of the pictures the WebP upload.
    paste_into $code_box $'<p>按智能</p>\n<img src="images/page_01.jpg">\n<img src="images/page_02.jpg">\n<img src="images/page_03.jpg">'
    click_at "$window" $smart_radio
    click_at "$window" $choose_button
    local dialog=""
    find_dialog() { dialog=$(windows_titled kelvane | head -n 1); [ -n "$dialog" ]; }
    if wait_for 15 find_dialog; then
        to_clipboard "$(winepath -w "$pictures/page_01.jpg")"
        xdotool key ctrl+v
        sleep 0.3
        xdotool key Return
        dialog_gone() { [ -z "$(windows_titled kelvane)" ]; }
        wait_for 10 dialog_gone || fail "smart mode: the file dialog stayed open"
        local link=https://127.0.0.1:$tls_port
        paste_into $links_box "$link/up-b.jpg"$'\n'"$link/up-c.jpg_.webp"$'\n'"$link/up-a.jpg"
        click_at "$window" $replace_button
        want=$'<p>按智能</p>\n'"<img src=\"$link/up-a.jpg\">"$'\n'"<img src=\"$link/up-b.jpg\">"$'\n'"<img src=\"$link/up-c.jpg_.webp\">"
        if wait_for 30 clipboard_is_want; then
            pass "smart mode downloaded the links over https, paired two by size and the WebP upload by content"
        else
            fail "smart mode: the clipboard holds something else"
            diff <(printf '%s\n' "$want") <(clipboard; echo) || true
            screenshot smart-mode
        fi
    else
        fail "smart mode: no file dialog"
        screenshot file-dialog
    fi

    # Preview of the code box, which holds smart mode's result.
    click_at "$window" $preview_button
    browser_opened() { [ -s "$work/browser-opened" ]; }
    if wait_for 15 browser_opened; then
        local opened
        opened=$(cat "$work/browser-opened")
        case "$opened" in
            */yl.html) pass "preview opened $opened in the browser" ;;
            *) fail "preview opened '$opened', not yl.html" ;;
        esac
    else
        fail "preview did not open the browser within 15 s"
        screenshot preview
    fi
    if [ -f "$program_dir/yl.html" ] &&
        cmp -s "$program_dir/yl.html" <(printf '%s' "${want//$'\n'/$'\r\n'}" | iconv -f UTF-8 -t GB18030); then
        pass "preview wrote the code as GB18030 into $program_dir/yl.html"
    else
        fail "preview: $program_dir/yl.html is missing or holds other bytes"
    fi

    run_users_folder_steps

    # Esc closes the window and the program ends.
    click_at "$window" $code_box
    xdotool key Escape
    window_gone() { [ -z "$(windows_titled Kelvane)" ]; }
    app_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
    if wait_for 20 window_gone && wait_for 20 app_ended; then
        app_pid=""
        pass "Esc closed the window and the program ended"
    else
        fail "Esc did not close the window"
        screenshot escape
    fi
}

# ---- The instructions and the edit boxes at 96 and 144 DPI -------------------

# set_dpi DPI: the display's DPI as Windows' display settings set it; wine
# reads it as a program starts.
set_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    wine reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

# look_at_boxes PPM X Y SCALE MODE: whether the screenshot shows each edit box
# of the window at X Y (physical pixels, at SCALE times the window's own
# units) with its frame on all four sides, and MODE's instructions in the
# link box down to their last line, clear of the box's bottom edge. Prints
# what is wrong; fails when anything is.
look_at_boxes() {
    python3 - "$@" <<'PYTHON'
import sys
path, left, top, scale, mode = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
data = open(path, "rb").read()
fields, at = [], 0
while len(fields) < 4:  # P6 width height maxval
    while data[at:at + 1].isspace(): at += 1
    end = at
    while not data[end:end + 1].isspace(): end += 1
    fields.append(data[at:end]); at = end
width, height, maxval = int(fields[1]), int(fields[2]), int(fields[3])
pixels = data[at + 1:]
size = 1 if maxval < 256 else 2  # xwdtopnm writes 16-bit samples
def sample(i):
    value = pixels[i] if size == 1 else pixels[2 * i] << 8 | pixels[2 * i + 1]
    return value * 255 // maxval
def light(x, y):  # 0 (black) to 255 (white)
    i = 3 * (y * width + x)
    return (sample(i) * 299 + sample(i + 1) * 587 + sample(i + 2) * 114) // 1000
def box(x, y, w, h):  # the window's units to the screen's pixels
    return (left + round(x * scale), top + round(y * scale), left + round((x + w) * scale) - 1, top + round((y + h) * scale) - 1)
problems = []
# The edit boxes as MainWindow::create_controls places them: group box + box.
boxes = {"code box": box(10 + 12, 8 + 19, 600, 173), "link box": box(10 + 11, 288 + 18, 600, 126)}
def line_at(cells):  # a frame line: nearly every pixel darker than the window and the box
    return sum(1 for c in cells if light(*c) < 215) >= 0.9 * len(cells)
for name, (x0, y0, x1, y1) in boxes.items():
    near = range(-2, 3)
    sides = {
        "top": any(line_at([(x, y0 + d) for x in range(x0 + 4, x1 - 3)]) for d in near),
        "bottom": any(line_at([(x, y1 + d) for x in range(x0 + 4, x1 - 3)]) for d in near),
        "left": any(line_at([(x0 + d, y) for y in range(y0 + 4, y1 - 3)]) for d in near),
        "right": any(line_at([(x1 + d, y) for y in range(y0 + 4, y1 - 3)]) for d in near),
    }
    missing = [side for side, seen in sides.items() if not seen]
    if missing: problems.append(f"{name}: no frame at its {', '.join(missing)}")
# The instructions: rows with grey ink between the box's left edge and its scroll bar.
x0, y0, x1, y1 = boxes["link box"]
last_row = y1 - max(1, round(scale)) - 1  # the viewport's last row, inside the frame
bands, inked = [], False
for y in range(y0 + max(2, round(2 * scale)), last_row + 1):
    row = any(light(x, y) < 200 for x in range(x0 + round(6 * scale), x1 - round(22 * scale)))
    if row and not inked: bands.append([y, y])
    if row: bands[-1][1] = y
    inked = row
if len(bands) < 8:
    problems.append(f"{mode} instructions: {len(bands)} lines shown, not all eight")
elif bands[-1][1] >= last_row:
    problems.append(f"{mode} instructions: the last line runs into the box's bottom edge (cut)")
print("; ".join(problems) if problems else f"{len(bands)} lines of the {mode} instructions, the last {last_row - bands[-1][1]} px clear of the edge; both frames whole")
sys.exit(1 if problems else 0)
PYTHON
}

run_instructions_check() {
    local dpi scale mode shot window="" started_at verdict
    local program_dir="$work/dpi 程序"
    cp -r "$dist/." "$program_dir/"
    no_window() { [ -z "$(windows_titled Kelvane)" ]; }
    for dpi in 96 144; do
        set_dpi $dpi
        wineserver -k 2>/dev/null || true
        wait_for 20 no_window || true
        scale=$(awk -v d=$dpi 'BEGIN { print d / 96 }')
        (cd "$program_dir" && exec wine kelvane.exe) >"$work/kelvane-$dpi.log" 2>&1 &
        app_pid=$!
        find_dpi_window() { window=$(windows_titled Kelvane | head -n 1); [ -n "$window" ]; }
        if ! wait_for 60 find_dpi_window; then
            fail "$dpi DPI: no window titled Kelvane within 60 s"
            kill "$app_pid" 2>/dev/null || true
            app_pid=""
            continue
        fi
        sleep 2
        eval "$(xdotool getwindowgeometry --shell "$window")"  # X Y WIDTH HEIGHT
        for mode in smart sequence; do
            if [ $mode = sequence ]; then
                xdotool mousemove --window "$window" "$(awk -v s="$scale" 'BEGIN { print int(382 * s) }')" \
                    "$(awk -v s="$scale" 'BEGIN { print int(258 * s) }')" click 1
                sleep 1
            fi
            shot=$work/instructions-$dpi-$mode
            xwd -root -silent | xwdtopnm 2>/dev/null >"$shot.ppm"
            pnmtopng "$shot.ppm" >"$shot.png" 2>/dev/null
            if verdict=$(look_at_boxes "$shot.ppm" "$X" "$Y" "$scale" $mode); then
                pass "$dpi DPI, window ${WIDTH}x$HEIGHT: $verdict (screen: $shot.png)"
            else
                fail "$dpi DPI: $verdict (screen: $shot.png)"
            fi
            rm -f "$shot.ppm"
        done
        kill "$app_pid" 2>/dev/null || true
        app_pid=""
        wineserver -k 2>/dev/null || true
    done
    set_dpi 96
}

# ---- Slices in a folder named as users name theirs --------------------------

# Smart mode and the preview with the page's slices in
# "新建文件夹 (2)\详情页 切片\images" under Chinese names: called by
# run_program_check on its window, with its helpers and positions.
run_users_folder_steps() {
    local step_started=$SECONDS
    local images="$work/新建文件夹 (2)/详情页 切片/images"
    mkdir -p "$images"
    head -c 52000 /dev/urandom >"$images/详情_01.jpg"
    head -c 61000 /dev/urandom >"$images/详情_02.jpg"
    head -c 7000 /dev/urandom >"$images/背景 (3).jpg"
    serve "$images/详情_01.jpg" up-c.jpg
    serve "$images/详情_02.jpg" up-d.jpg
    serve "$images/背景 (3).jpg" up-e.jpg
    local code=$'<p>详情页</p>\n<img src="images/详情_01.jpg">\n<img src="images/详情_02.jpg">\n<img src="images/背景 (3).jpg">'

    paste_into $code_box "$code"
    click_at "$window" $smart_radio
    click_at "$window" $choose_button
    if ! wait_for 15 find_dialog; then
        fail "新建文件夹 (2): no file dialog"
        screenshot users-folder-dialog
        return
    fi
    # The file name box holds the last pick: replaced, not added to.
    to_clipboard "$(winepath -w "$images/详情_01.jpg")"
    xdotool key End shift+Home Delete ctrl+v
    sleep 0.3
    xdotool key Return
    wait_for 10 dialog_gone || fail "新建文件夹 (2): the file dialog stayed open"

    # The preview points every slice at its file beside the picked picture.
    rm -f "$work/browser-opened" "$program_dir/yl.html"
    click_at "$window" $preview_button
    if wait_for 15 browser_opened && [ -f "$program_dir/yl.html" ]; then
        local src path count=0 resolved=0
        while IFS= read -r src; do
            count=$((count + 1))
            case "$src" in file:///*) ;; *) echo "  not a file URL: $src"; continue ;; esac
            path=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(sys.argv[1][8:]))' "$src")
            if [ -f "$(winepath -u "${path//\//\\}" 2>/dev/null)" ]; then
                resolved=$((resolved + 1))
            else
                echo "  no file for $src"
            fi
        done < <(iconv -f GB18030 -t UTF-8 "$program_dir/yl.html" | grep -o 'src="[^"]*"' | sed 's/^src="//; s/"$//')
        if [ $count = 3 ] && [ $resolved = 3 ]; then
            pass "preview from 新建文件夹 (2)\\详情页 切片: each of the 3 slices is the file URL of its picture"
        else
            fail "preview from 新建文件夹 (2): $resolved of $count srcs lead to their picture (want 3)"
        fi
    else
        fail "preview from 新建文件夹 (2) wrote no yl.html or opened no browser"
        screenshot users-folder-preview
    fi

    # Smart mode reads the three pictures there and pairs the links by size.
    paste_into $links_box "https://127.0.0.1:$tls_port/up-e.jpg"$'\n'"https://127.0.0.1:$tls_port/up-d.jpg"$'\n'"https://127.0.0.1:$tls_port/up-c.jpg"
    click_at "$window" $replace_button
    local want
    want=${code//images\/详情_01.jpg/https://127.0.0.1:$tls_port/up-c.jpg}
    want=${want//images\/详情_02.jpg/https://127.0.0.1:$tls_port/up-d.jpg}
    want=${want//images\/背景 (3).jpg/https://127.0.0.1:$tls_port/up-e.jpg}
    if wait_for 30 clipboard_is_want; then
        pass "smart mode from 新建文件夹 (2)\\详情页 切片\\images paired the Chinese-named slices by size"
    else
        fail "smart mode from 新建文件夹 (2): the clipboard holds something else"
        diff <(printf '%s\n' "$want") <(clipboard; echo) || true
        screenshot users-folder-smart
    fi
    echo "  users' folder steps took $((SECONDS - step_started)) s"
}

# ---- The system's proxy -----------------------------------------------------

# Downloads follow the manual proxy of the user's Internet Settings, the
# registry values the Settings app writes; the environment's proxy variables
# are cleared for these runs, as they would come first.
run_proxy_checks() {
    local step_started=$SECONDS
    local settings='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
    local proxy_dir=$work/proxy port proxy_port="" proxy_pid=""
    mkdir -p "$proxy_dir"
    head -c 23456 /dev/urandom >"$proxy_dir/body"
    # A stand-in proxy: every request for a full URL gets the same body.
    for port in $(shuf -i 20000-60000 -n 10); do
        python3 -c '
import http.server, sys
body = open(sys.argv[2], "rb").read()
class Proxy(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(sys.argv[3], "a") as log:
            log.write(self.requestline + "\n")
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Proxy).serve_forever()
' "$port" "$proxy_dir/body" "$proxy_dir/requests" >"$proxy_dir/server.log" 2>&1 &
        proxy_pid=$!
        sleep 1
        if kill -0 "$proxy_pid" 2>/dev/null; then proxy_port=$port; break; fi
        proxy_pid=""
    done
    if [ -z "$proxy_port" ]; then
        fail "could not start the stand-in proxy (see $proxy_dir/server.log)"
        return
    fi
    # Without the environment's proxy variables, which would come first.
    system_probe() {
        (unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY no_proxy NO_PROXY; probe "$@")
    }
    # in_wine_cmd LINE...: the lines as one batch file, one wine start for them all.
    in_wine_cmd() {
        printf '@%s\r\n' "$@" >"$proxy_dir/settings.cmd"
        wine cmd /c "$(winepath -w "$proxy_dir/settings.cmd")" >/dev/null 2>&1
    }
    set_proxy() {  # set_proxy ENABLE SERVER OVERRIDE
        in_wine_cmd "reg add \"$settings\" /v ProxyEnable /t REG_DWORD /d $1 /f" \
            "reg add \"$settings\" /v ProxyServer /t REG_SZ /d \"$2\" /f" \
            "reg add \"$settings\" /v ProxyOverride /t REG_SZ /d \"$3\" /f"
    }
    local link=http://pictures.kelvane-check.invalid/slice_01.jpg
    set_proxy 1 "127.0.0.1:$proxy_port" '*.direct.invalid;<local>'

    local chosen want
    chosen=$(system_probe proxy "$link" https://a.direct.invalid/b.jpg http://fileserver/b.jpg \
        "http://127.0.0.1:$proxy_port/b.jpg" | tr '\n' ' ') || true
    want="127.0.0.1:$proxy_port direct direct direct "
    if [ "$chosen" = "$want" ]; then
        pass "system proxy: followed for a picture host; not for an exception, a name without a dot, loopback"
    else
        fail "system proxy: chose '$chosen', want '$want'"
    fi
    local size
    size=$(system_probe get "$link") || true
    if [ "$size" = 23456 ] && grep -qF "GET $link" "$proxy_dir/requests" 2>/dev/null; then
        pass "system proxy: the download went through 127.0.0.1:$proxy_port"
    else
        fail "system proxy: the download gave '$size' bytes; the proxy saw: $(cat "$proxy_dir/requests" 2>/dev/null)"
    fi

    local closed reason
    closed=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    set_proxy 1 "127.0.0.1:$closed" ''
    reason=$(system_probe reason "$link") || true
    if [ "$reason" = "代理服务器无法连接" ]; then
        pass "system proxy out of reach: the link's reason is '$reason'"
    else
        fail "system proxy out of reach: the link's reason is '$reason', not 代理服务器无法连接"
    fi

    set_proxy 0 "127.0.0.1:$proxy_port" ''
    chosen=$(system_probe proxy "$link") || true
    if [ "$chosen" = direct ]; then pass "system proxy switched off: direct"; else fail "proxy off: chose '$chosen'"; fi

    in_wine_cmd "reg delete \"$settings\" /v ProxyEnable /f" "reg delete \"$settings\" /v ProxyServer /f" \
        "reg delete \"$settings\" /v ProxyOverride /f" || true
    kill "$proxy_pid" 2>/dev/null || true
    echo "  proxy checks took $((SECONDS - step_started)) s"
}

# The probe program, run with the DLLs of dist/.
probe() { WINEPATH=$(winepath -w "$dist") wine "$win_dir/packaging/windows/kelvane_probe.exe" "$@" | tr -d '\r'; }

# One download through the download loop alone, and the program's folders.
run_probe_checks() {
    head -c 150000 /dev/urandom >"$tls/picture.bin"
    serve "$tls/picture.bin" picture.jpg
    local size
    size=$(probe get "https://127.0.0.1:$tls_port/picture.jpg") || true
    if [ "$size" = 150000 ]; then
        pass "https: the download loop measured 150000 bytes through libcurl's Schannel"
    else
        fail "https: the download loop gave '$size' bytes, not 150000"
    fi

    # What the shipped libcurl-4.dll is: Schannel and HTTP/2. libcurl offers
    # no ALPN when it runs under wine, so HTTP/2 itself shows on Windows only.
    local version
    version=$(probe curl) || true
    if grep -q 'Schannel' <<<"$version" && grep -q 'nghttp2/' <<<"$version" && grep -qx 'http2 yes' <<<"$version"; then
        pass "libcurl: $(head -n 1 <<<"$version"), HTTP/2 built in"
    else
        fail "libcurl lacks Schannel or HTTP/2: '$version'"
    fi

    local folders want_run want_cache
    # A failed step shows as a failed check with what it gave, not as a silent exit.
    folders=$(probe folders) || true
    want_run=$(winepath -w "$win_dir/packaging/windows" | tr '\\' /) || true
    want_cache="$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r' | tr '\\' /)/Kelvane" || true
    if [ "$folders" = "$want_run"$'\n'"$want_cache" ]; then
        pass "run_directory() is the exe's folder, user_cache_directory() is $want_cache"
    else
        fail "folders: got '$folders', want '$want_run' and '$want_cache'"
    fi
}

# The slice in every format smart mode reads, decoded by the probe with the
# image plugins of dist/ alone: each gives the slice's size and a print as
# close to the JPEG's as a re-encoded upload's (pairing takes below 4.0).
run_picture_format_check() {
    local formats=(jpg png gif bmp webp) files=() format lines
    for format in "${formats[@]}"; do files+=("$(winepath -w "$slices/slice.$format")"); done
    # Qt looks for plugins beside the exe (wine passes no QT_* variable on).
    local beside=$work/probe
    mkdir -p "$beside"
    cp "$win_dir/packaging/windows/kelvane_probe.exe" "$beside/"
    ln -sfn "$dist/imageformats" "$beside/imageformats"
    lines=$(WINEPATH=$(winepath -w "$dist") wine "$beside/kelvane_probe.exe" print "${files[@]}" | tr -d '\r') || true
    local i=0 line failed=""
    while read -r line; do
        awk '$1 == "750x300" && $2 < 4.0 { ok = 1 } END { exit !ok }' <<<"$line" || failed+=" ${formats[$i]} ($line)"
        i=$((i + 1))
    done <<<"$lines"
    if [ $i -eq ${#formats[@]} ] && [ -z "$failed" ]; then
        pass "pictures: ${formats[*]} decode with dist/'s plugins, prints within $(awk '{ print $2 }' <<<"$lines" | sort -n | tail -n 1) of the JPEG's"
    else
        fail "pictures: not decoded as the slice:${failed:- $lines}"
    fi
}

# ---- The test programs -------------------------------------------------------

# Each program with the DLLs of the cross prefix and of the MinGW runtime on
# its path; its summary lines are printed, its whole output kept in $work.
run_test_programs() {
    local gcc_dir dll_path program name log
    gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
    dll_path="$(winepath -w "$win_dir/prefix/bin");$(winepath -w "$gcc_dir");$(winepath -w /usr/x86_64-w64-mingw32/lib)"
    for name in kelvane_text_tests kelvane_engine_tests kelvane_platform_tests; do
        program=$win_dir/tests/$name.exe
        log=$work/$name.log
        if [ ! -f "$program" ]; then
            fail "no $program: run make windows-test"
            continue
        fi
        local program_started=$SECONDS
        if WINEPATH=$dll_path wine "$program" --gtest_brief=1 >"$log" 2>&1 && grep -q '^\[  PASSED  \]' "$log"; then
            pass "$name under wine: $(tr -d '\r' <"$log" | sed -n 's/^\[  PASSED  \] //p') in $((SECONDS - program_started)) s"
        else
            fail "$name under wine (whole output: $log)"
            tr -d '\r' <"$log" | grep -E '^\[  FAILED  \]|Failure|^\[==========\]|err:' | head -n 40
        fi
    done
}

# ---- The installer ----------------------------------------------------------

# win_folder NAME: the Unix path of the folder a Windows variable names.
win_folder() { winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')"; }

# program_pages FOLDER: the pages the program writes into its folder, the
# preview and the check page, as a run leaves them.
program_pages() {
    printf '<p>preview</p>' >"$1/yl.html"
    printf '<p>pairs</p>' >"$1/pairs.html"
}

run_installer_check() {
    local setup
    setup=$(find "$win_dir" -maxdepth 1 -name 'kelvane-*-win64-setup.exe' | sort | tail -n 1)
    [ -n "$setup" ] || { fail "no kelvane-*-win64-setup.exe in $win_dir: run make package-windows"; return; }
    local mode folder menu key
    for mode in CurrentUser AllUsers; do
        if [ $mode = CurrentUser ]; then
            folder="$(win_folder LOCALAPPDATA)/Programs/Kelvane"
            menu="$(win_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Kelvane.lnk"
            key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvane'
        else
            folder="$(win_folder ProgramW6432)/Kelvane"
            menu="$(win_folder ProgramData)/Microsoft/Windows/Start Menu/Programs/Kelvane.lnk"
            key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvane'
        fi
        if ! wine "$setup" /S /$mode >"$work/setup-$mode.log" 2>&1 || [ ! -f "$folder/kelvane.exe" ]; then
            fail "$(basename "$setup") /S /$mode installed no $folder/kelvane.exe"
            continue
        fi
        if diff -r -x uninstall.exe "$dist" "$folder" >"$work/installed-$mode.diff"; then
            pass "/S /$mode installed exactly dist/ into $folder"
        else
            fail "/S /$mode: $folder differs from dist/ (see $work/installed-$mode.diff)"
        fi
        if [ -f "$menu" ]; then pass "/$mode: Start-menu entry $menu"; else fail "/$mode: no Start-menu entry $menu"; fi
        if wine reg query "$key" /v UninstallString 2>/dev/null | grep -q "uninstall.exe"; then
            pass "/$mode: uninstall entry in $key"
        else
            fail "/$mode: no uninstall entry in $key"
        fi
        # The pages the program writes into its folder (yl.html, kCheckPageName).
        program_pages "$folder"
        # The uninstaller runs from a copy in the temporary folder and returns at once.
        wine "$folder/uninstall.exe" /S >"$work/uninstall-$mode.log" 2>&1 || true
        folder_gone() { [ ! -e "$folder" ]; }
        if wait_for 30 folder_gone && [ ! -e "$menu" ] && ! wine reg query "$key" >/dev/null 2>&1; then
            pass "/$mode: uninstall.exe /S removed the folder with the program's pages, the Start-menu entry and the uninstall entry"
        else
            fail "/$mode: uninstall left something behind: $(ls -A "$folder" 2>/dev/null | tr '\n' ' ')"
        fi
    done
}

# A silent install into a folder chosen with /D=, whose name holds Chinese
# and a space: in both modes as NSIS documents it, last and unquoted (wine
# joins its arguments with spaces and quotes one that holds a space), and
# once quoted, as shells pass an argument with a space.
run_installer_folder_check() {
    local setup case mode form folder default key
    setup=$(find "$win_dir" -maxdepth 1 -name 'kelvane-*-win64-setup.exe' | sort | tail -n 1)
    [ -n "$setup" ] || return  # run_installer_check said so
    folder="$WINEPREFIX/drive_c/软件/Kelvane 工具"
    local option='/D=C:\软件\Kelvane 工具'
    for case in CurrentUser:unquoted AllUsers:unquoted CurrentUser:quoted; do
        mode=${case%:*}
        if [ "${case#*:}" = unquoted ]; then form=$option; else form="\"$option\""; fi
        if [ $mode = CurrentUser ]; then
            default="$(win_folder LOCALAPPDATA)/Programs/Kelvane"
            key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvane'
        else
            default="$(win_folder ProgramW6432)/Kelvane"
            key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvane'
        fi
        if [ "$form" = "$option" ]; then
            wine "$setup" /S /$mode "${option% *}" "${option##* }"
        else
            wine "$setup" /S /$mode "$option"
        fi >"$work/setup-$mode-folder.log" 2>&1 || true
        if [ ! -f "$folder/kelvane.exe" ]; then
            fail "/S /$mode $form installed no kelvane.exe there" \
                "$([ -e "$default" ] && echo "(it went to $default)")"
            if [ -f "$default/uninstall.exe" ]; then
                wine "$default/uninstall.exe" /S >/dev/null 2>&1 || true
                default_gone() { [ ! -e "$default" ]; }
                wait_for 30 default_gone || true
            fi
            continue
        fi
        if diff -r -x uninstall.exe "$dist" "$folder" >"$work/installed-$mode-folder.diff" && [ ! -e "$default" ]; then
            pass "/S /$mode $form installed exactly dist/ there, nothing in $default"
        else
            fail "/S /$mode $form: the chosen folder differs from dist/ or $default exists (see $work/installed-$mode-folder.diff)"
        fi
        program_pages "$folder"
        if [ "$form" = "$option" ]; then
            wine "$folder/uninstall.exe" /S >"$work/uninstall-$mode-folder.log" 2>&1 || true
            folder_gone() { [ ! -e "$folder" ]; }
            if wait_for 30 folder_gone && ! wine reg query "$key" >/dev/null 2>&1; then
                pass "/$mode $form: uninstall.exe /S removed the chosen folder and the uninstall entry"
            else
                fail "/$mode $form: uninstall left something behind: $(ls -A "$folder" 2>/dev/null | tr '\n' ' ')"
            fi
        else
            # A file of the user's own keeps the folder, and only that file.
            printf '备忘' >"$folder/我的笔记.txt"
            wine "$folder/uninstall.exe" /S >"$work/uninstall-$mode-folder.log" 2>&1 || true
            only_the_users_file() { [ "$(ls -A "$folder" 2>/dev/null)" = 我的笔记.txt ]; }
            if wait_for 30 only_the_users_file && ! wine reg query "$key" >/dev/null 2>&1; then
                pass "/$mode $form: uninstall.exe /S left the chosen folder with the user's own file alone"
            else
                fail "/$mode $form: uninstall left the folder holding: $(ls -A "$folder" 2>/dev/null | tr '\n' ' ')"
            fi
        fi
    done
    rm -rf "$WINEPREFIX/drive_c/软件"
}

if [ $check_program = 1 ]; then
    # The clicks below are at the window's own units: 96 DPI, whatever a run before left.
    set_dpi 96
    make_slice_pictures "$slices" || fail "could not make the slice pictures (see $slices/convert.log)"
    if start_https_server; then
        run_program_check
        run_probe_checks
        run_proxy_checks
    else
        fail "could not start the https server (see $tls)"
    fi
    run_picture_format_check
    run_instructions_check
fi
[ $check_tests = 0 ] || run_test_programs
[ $check_installer = 0 ] || run_installer_check
[ $check_installer = 0 ] || run_installer_folder_check
echo "windows check took $(($(date +%s) - started)) s"
if [ "$failures" -ne 0 ]; then
    if [ -f "$work/kelvane.log" ]; then
        echo "--- kelvane.log"
        cat "$work/kelvane.log"
    fi
    echo "$failures check(s) failed"
    exit 1
fi
