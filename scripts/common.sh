# Shared by the scripts: where the project is, how to get its packages and how to build it.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# install_packages PURPOSE: installs the missing ones of those that packages.txt lists for it.
install_packages() {
  local package missing=() as_root=()
  for package in $(awk -v purpose="$1" '!/^#/ && $2 == purpose { print $1 }' "$root/packages.txt"); do
    [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0

  echo "Installing ${missing[*]}"
  if ((EUID != 0)); then
    if ! command -v sudo >/dev/null; then
      echo "There is no sudo here. Ask root to run: apt-get install ${missing[*]}"
      return 1
    fi
    as_root=(sudo)
  fi
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -qq -y --no-install-recommends "${missing[@]}"
}

# build PRESET [TARGET]: brings build/PRESET up to date. It leaves the caller's directory, standard
# input and standard output alone, and several callers may run it at once.
build() (
  exec </dev/null >&2
  cd "$root"
  mkdir -p build
  exec 9>build/lock
  flock 9
  install_packages build
  [[ -f build/$1/build.ninja ]] || cmake --preset "$1"
  cmake --build --preset "$1" --target "${2:-all}" | sed -u '/^ninja: no work to do/d; /Re-checking globbed/d'
)
