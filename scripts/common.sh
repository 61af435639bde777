# Shared by the scripts: where the project is, how to get its packages and how to build it.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# install_packages PURPOSE: installs those of the packages that packages.txt lists for PURPOSE that
# are missing. A package with a command is missing when that command is not on PATH, and one
# without when it is not installed. It never removes a package: where an install would remove one
# that conflicts with it, apt-get refuses, and so does this.
install_packages() {
  local package command missing=() as_root=()
  while read -r package command; do
    if [[ -n $command ]]; then
      type -P "$command" >/dev/null || missing+=("$package")
    elif [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) != installed ]]; then
      missing+=("$package")
    fi
  done < <(awk -v purpose="$1" '!/^#/ && index("," $2 ",", "," purpose ",") { print $1, $3 }' \
    "$root/packages.txt")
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
    apt-get install -qq -y --no-install-recommends --no-remove "${missing[@]}"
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
