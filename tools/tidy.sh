#!/usr/bin/env bash
# clang-tidy over the shell's and the generators' sources with the build's compile commands
# (`make tidy`). A file is skipped when a clean result is cached for it: the key covers the file,
# the project headers it includes (from the compiler's -MM output), its compile command,
# .clang-tidy and the clang-tidy release. The cache lives outside the clone, so later clones on
# the same machine reuse it; a result with findings is never cached.
#   tools/tidy.sh BUILD_DIR [JOBS]        (BUILD_DIR configured, with compile_commands.json)
#   CLANG_TIDY=clang-tidy-14  TAVLO_TIDY_CACHE=DIR
set -euo pipefail
cd "$(dirname "$0")/.."

root=$PWD
export CLANG_TIDY=${CLANG_TIDY:-clang-tidy-14}
export TAVLO_TIDY_CACHE=${TAVLO_TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavlo/clang-tidy}
header_filter="^$root/(src|tools)/"

# The project files one source includes, itself first; nothing (and no caching) when the
# compiler cannot list them.
project_inputs() {
  local file=$1 directory=$2 command=$3 rule
  # The object file is not written: -MM preprocesses only, to standard output.
  rule=$(cd "$directory" && eval "$(sed -E 's/ -o [^ ]+ / /' <<<"$command") -MM -MT x" 2>/dev/null) ||
    return 1
  echo "$file"
  tr ' \\' '\n\n' <<<"$rule" | { grep -E "^$root/" || true; } | { grep -vxF "$file" || true; } |
    sort -u
}

# The cache key of one source: everything that can change what clang-tidy says about it. Paths
# count relative to the clone, so a clone elsewhere on the machine finds the same keys.
cache_key() {
  local file=$1 directory=$2 command=$3 inputs input
  inputs=$(project_inputs "$file" "$directory" "$command") || return 1
  {
    "$CLANG_TIDY" --version
    cat .clang-tidy
    echo "${header_filter//"$root"/}"
    echo "${command//"$root"/}"
    while read -r input; do
      echo "== ${input#"$root"/}"
      cat "$input"
    done <<<"$inputs"
  } | sha256sum | cut -d' ' -f1
}

# Checks one source (a relative path), unless its clean result is cached.
check_one() {
  local file=$root/$1 build=$2 entry directory command key output status=0
  entry=$(jq -c --arg file "$file" 'map(select(.file == $file)) | first // empty' \
    "$build/compile_commands.json")
  if [ -n "$entry" ]; then
    directory=$(jq -r .directory <<<"$entry")
    command=$(jq -r .command <<<"$entry")
    key=$(cache_key "$file" "$directory" "$command" || true)
  fi
  if [ -n "${key:-}" ] && [ -f "$TAVLO_TIDY_CACHE/$key" ]; then
    echo "cached $1" >>"$TIDY_TALLY"
    return 0
  fi
  output=$("$CLANG_TIDY" -p "$build" --quiet --header-filter="$header_filter" "$file" 2>&1) ||
    status=$?
  output=$(grep -v '^[0-9]* warnings\? generated\.$' <<<"$output" || true)
  if [ -n "$output" ]; then echo "$output"; fi
  echo "checked $1" >>"$TIDY_TALLY"
  if [ "$status" -eq 0 ] && [ -n "${key:-}" ] && ! grep -qE '(warning|error):' <<<"$output"; then
    mkdir -p "$TAVLO_TIDY_CACHE"
    touch "$TAVLO_TIDY_CACHE/$key"
  fi
  return "$status"
}

if [ "${1:-}" = --one ]; then
  check_one "$2" "$3"
  exit
fi

build=${1:?usage: tools/tidy.sh BUILD_DIR [JOBS]}
jobs=${2:-$(nproc)}
TIDY_TALLY=$(mktemp)
export TIDY_TALLY
trap 'rm -f "$TIDY_TALLY"' EXIT
status=0
git ls-files -z -- 'src/*.cpp' 'tools/*.cpp' |
  xargs -0 -r -P "$jobs" -I{} bash tools/tidy.sh --one {} "$build" || status=$?
echo "tidy: $(grep -c '^checked' "$TIDY_TALLY" || true) files checked," \
  "$(grep -c '^cached' "$TIDY_TALLY" || true) clean as cached ($TAVLO_TIDY_CACHE)"
exit "$status"
