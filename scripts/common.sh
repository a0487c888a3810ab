# Sourced by the scripts.

# What the scripts need, by Debian package, in one place.
build_packages=(cmake g++ freeglut3-dev libglu1-mesa-dev)            # the viewer
display_packages=(xvfb xauth)                                          # a virtual display
shot_packages=(libpng-dev)                                             # the screenshot tool
test_packages=(libgtest-dev xdotool imagemagick python3)               # the suite, beyond the above
web_packages=(emscripten node-acorn python3)                           # the web build
browser_packages=(chromium)                                            # the browser tests
engine_packages=(firefox-esr webkit2gtk-driver)                        # the page in Firefox and WebKit
bench_packages=(libbenchmark-dev libstb-dev pkg-config python3)        # the benchmarks

# Where the web build goes, and the port run-web.sh serves it on.
web_build=${ORVALIS_WEB_BUILD_DIR:-build-web}
web_port=${ORVALIS_WEB_PORT:-8080}

# The names of a Debian package on Fedora, Arch and macOS (Homebrew), for the
# message where the scripts cannot install it themselves.
other_names() {
  case $1 in
    cmake) echo "cmake; cmake; cmake" ;;
    g++) echo "gcc-c++; gcc; the Xcode command line tools (xcode-select --install)" ;;
    freeglut3-dev) echo "freeglut-devel; freeglut; freeglut" ;;
    libglu1-mesa-dev) echo "mesa-libGLU-devel; glu; mesa-glu" ;;
    libgtest-dev) echo "gtest-devel; gtest; googletest" ;;
    libpng-dev) echo "libpng-devel; libpng; libpng" ;;
    xvfb) echo "xorg-x11-server-Xvfb; xorg-server-xvfb; (none: use XQuartz)" ;;
    xauth) echo "xorg-x11-xauth; xorg-xauth; (none: use XQuartz)" ;;
    xdotool) echo "xdotool; xdotool; xdotool" ;;
    imagemagick) echo "ImageMagick; imagemagick; imagemagick" ;;
    emscripten) echo "emscripten; emscripten; emscripten" ;;
    python3) echo "python3; python; python" ;;
    chromium) echo "chromium; chromium; chromium (cask)" ;;
    firefox-esr) echo "firefox; firefox; firefox (cask)" ;;
    webkit2gtk-driver) echo "webkitgtk6.0; webkit2gtk-4.1; (none: Safari's safaridriver)" ;;
    *) echo "its counterpart there" ;;
  esac
}

# Whether what a Debian package brings is here, found without the package
# manager: the tool on the PATH, or the header through the compiler.
present() {
  local header=""
  case $1 in
    g++) command -v c++ >/dev/null || command -v g++ >/dev/null || command -v clang++ >/dev/null; return ;;
    freeglut3-dev) header=GL/freeglut.h ;;
    libglu1-mesa-dev) header=GL/glu.h ;;
    libgtest-dev) header=gtest/gtest.h ;;
    libpng-dev) header=png.h ;;
    libbenchmark-dev) header=benchmark/benchmark.h ;;
    libstb-dev) header=stb/stb_image.h ;;
    xvfb) command -v xvfb-run >/dev/null; return ;;
    imagemagick) command -v convert >/dev/null && command -v identify >/dev/null; return ;;
    emscripten) command -v emcc >/dev/null; return ;;
    firefox-esr) command -v firefox-esr >/dev/null || command -v firefox >/dev/null; return ;;
    webkit2gtk-driver) command -v WebKitWebDriver >/dev/null; return ;;
    node-acorn | fonts-dejavu-core | libclang-rt-*) return 0 ;; # found, or missed, by the tools that use them
    *) command -v "$1" >/dev/null; return ;;
  esac
  local cxx
  cxx=$(command -v c++ || command -v g++ || command -v clang++) || return 1
  echo "#include <$header>" | "$cxx" -E -x c++ - -I/opt/homebrew/include -I/usr/local/include >/dev/null 2>&1 ||
    { command -v pkg-config >/dev/null && pkg-config --exists "${header%%/*}" 2>/dev/null; }
}

# Installs the Debian packages named that are not yet installed, running
# apt-get update first, and only when something is missing; sudo only then,
# and only when not already root. Where there is no apt-get or dpkg-query,
# checks for what the packages bring, goes on when all is there, and else
# stops with what is missing and its names on the other systems.
ensure_packages() {
  local missing=() pkg
  if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
    for pkg in "$@"; do
      present "$pkg" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    {
      echo "This needs what these packages bring, and it is not here:"
      for pkg in "${missing[@]}"; do
        echo "  Debian/Ubuntu: $pkg; Fedora, Arch, Homebrew: $(other_names "$pkg")"
      done
      echo "Install them with the system's package manager and run this again."
    } >&2
    exit 1
  fi
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The packages web/package-lock.json pins, in web/node_modules: what building
# the page needs (its dependencies, the minifier), or with "tests" the
# suite's tools too (its devDependencies: browser drivers, the accessibility
# checker, the mutation tool). Installed with npm ci only when they are
# missing, fewer than asked for, or the lock file has changed since they
# were, and it says which. A note of the lock file and the set they came
# from is kept beside them.
ensure_web_modules() {
  local set=${1:-build} note=web/node_modules/.orvalis-lock-sha256 want had=""
  want=$(sha256sum web/package-lock.json | cut -d' ' -f1)
  [ -f "$note" ] && had=$(cat "$note")
  if [ "$had" = "$want tests" ] || [ "$had" = "$want $set" ]; then
    return 0
  elif [ -z "$had" ]; then
    echo "Installing the web build's packages (web/package-lock.json, for $set): none are installed yet"
  elif [ "${had%% *}" != "$want" ] || [ "$had" = "${had%% *}" ]; then
    echo "Installing the web build's packages again (for $set): web/package-lock.json has changed since they were"
  else
    echo "Installing the web build's packages for $set: only those for ${had#* } are installed"
  fi
  local omit=()
  [ "$set" = tests ] || omit=(--omit=dev)
  (cd web && npm ci "${omit[@]}" --no-audit --no-fund --loglevel=error) || return 1
  echo "$want $set" >"$note"
}

# The sanitizer and fuzzer runtime's package for the clang that is installed.
clang_runtime_package() {
  echo "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
}

# The value of a CMake cache variable in a configured build folder, so that
# the scripts take paths from the build rather than repeating them.
cmake_cache_value() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# The folder the configured web build writes the site into.
web_site() {
  cmake_cache_value "$web_build" ORVALIS_SITE_DIR
}

# The viewer's facts as JSON, as a configured build folder holds them.
facts_json() {
  echo "$(cmake_cache_value "$1" ORVALIS_FACTS_DIR)/facts.json"
}

# A fresh path in DIR for a screenshot named after the time it is taken
# (STAMP, else now): DIR/orvalis-demo-2026-12-17-091530.png, or with -2, -3
# and on where a run in the same second took that name.
screenshot_path() {
  local dir=$1 stamp=${2:-$(date +%Y-%m-%d-%H%M%S)} n=1 path
  path=$dir/orvalis-demo-$stamp.png
  while [ -e "$path" ]; do
    n=$((n + 1))
    path=$dir/orvalis-demo-$stamp-$n.png
  done
  printf '%s\n' "$path"
}

# The status a script ends with for the viewer's STATUS, given what it wrote
# on standard error (the file ERRORS): 1 is what its quit keys give, so the
# user ended it, unless the toolkit said it failed.
viewer_exit_status() {
  if [ "$1" -eq 1 ] && ! grep -q '^freeglut' "$2"; then
    echo "The viewer was ended by the user (a quit key)." >&2
    return 0
  fi
  return "$1"
}

# Stops a script with its usage line when it was given an argument it does
# not take: usage TEXT.
usage() {
  echo "usage: $1" >&2
  exit 2
}
