#!/usr/bin/env bash
# tests/run_documents.sh [--refresh] PROGRAM [DOCUMENT...]: runs the statements that the documents
# show, and fails where they show an output that the program does not print.
#
# These fenced blocks take part; the words after the fence mark them, and a reader sees none:
#
#   ```kes FILE       statements: appended to FILE, which then runs, in a scratch directory that
#                     the document's runs share, as a reader who follows the text does
#   ```sh shell       commands, which bash runs there, with `kestrum` the program; what they write
#                     on standard output and standard error is the output of this run
#   ```text output    lines that the last run prints, one after the other; the blocks after one run
#                     show its output in its order. With "unordered" after "output", the terms of
#                     each sum in a line, each with its sign, and the factors of each product may
#                     come in any order, and numbers below 1e-12 in size count as 0. With "of FILE"
#                     at the end, the lines are those of a command file of the project, which runs
#                     in a directory of its own.
#   ```text file FILE the whole of FILE as the last run left it, but for blanks at the ends of its
#                     lines and empty lines at its end. With "annotated" at the end, two blanks or
#                     more begin a note, which the file does not hold.
#
# A command file must end with status 0, and may print a message about a statement ("FILE:LINE:
# ...") only where an output block of its run, or of an earlier run of the document, shows that
# line: a file that runs again says again what the reader has seen. The processor time of
# "Time use = ..." is never compared. With --refresh, each output block that the program prints in
# another form, with other numbers in the same places, is written over by what the program prints;
# any other difference still fails.
set -euo pipefail
refresh=0
[[ ${1:-} == --refresh ]] && refresh=1 && shift
KESTRUM=$(readlink -f "$1")
shift
root=$(cd "$(dirname "$0")/.." && pwd)
(($#)) || set -- "$root/README.md" "$root/docs/tutorial.md" "$root/docs/reference.md"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# locate OUTPUT EXPECTED FROM UNORDERED: where the lines of EXPECTED stand in OUTPUT, after its
# first FROM lines, each run of them between lines "..." together. Prints "exact LAST", with the
# last line that they take, or "shape LAST" and the lines that stand there, where only numbers
# differ, or "none".
locate() {
  awk -v from="$3" -v unordered="$4" -v number='[0-9]+([.][0-9]*)?(e[-+]?[0-9]+)?' '
    # split_at(s, sep, part): the pieces of s between the occurrences of sep outside parentheses
    # and brackets, into part; returns their number.
    function split_at(s, sep, part,    n, depth, i, c, start) {
      n = 0; depth = 0; start = 1
      for (i = 1; i <= length(s); ++i) {
        c = substr(s, i, 1)
        if (c == "(" || c == "[") ++depth
        else if (c == ")" || c == "]") --depth
        else if (depth == 0 && substr(s, i, length(sep)) == sep) {
          part[++n] = substr(s, start, i - start)
          start = i + length(sep)
          i = start - 1
        }
      }
      part[++n] = substr(s, start)
      return n
    }
    function joined_in_order(part, n, glue,    i, j, t, text) {
      for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && part[j - 1] > part[j]; --j) {
          t = part[j]; part[j] = part[j - 1]; part[j - 1] = t
        }
      text = part[1]
      for (i = 2; i <= n; ++i) text = text glue part[i]
      return text
    }
    # in_order(s): the items of s (between ", ") in their order, each side of an "=" of each, and
    # in each the terms of a sum and the factors of a product in one order, down to what the
    # parentheses hold; a number below 1e-12 in size is 0. So it is the same however the terms of
    # the sums and the products are ordered, and only so.
    function in_order(s,    item, side, n, m, i, j, text) {
      n = split_at(s, ", ", item)
      for (i = 1; i <= n; ++i) {
        m = split_at(item[i], " = ", side)
        item[i] = sum_in_order(side[1])
        for (j = 2; j <= m; ++j) item[i] = item[i] " = " sum_in_order(side[j])
        text = i == 1 ? item[1] : text ", " item[i]
      }
      return text
    }
    # A sum: its terms but those that are 0, each with its sign, whether it is written "- t" or
    # leads as "-t".
    function sum_in_order(s,    term, n, depth, i, c, start, sign, kept) {
      n = 0; depth = 0; sign = "+"
      if (s ~ /^-[^ ]/) { sign = "-"; s = substr(s, 2) }
      start = 1
      for (i = 1; i <= length(s); ++i) {
        c = substr(s, i, 1)
        if (c == "(" || c == "[") ++depth
        else if (c == ")" || c == "]") --depth
        else if (depth == 0 && (substr(s, i, 3) == " + " || substr(s, i, 3) == " - ")) {
          term[++n] = signed_term(sign, substr(s, start, i - start))
          sign = substr(s, i + 1, 1)
          start = i + 3
          i = start - 1
        }
      }
      term[++n] = signed_term(sign, substr(s, start))
      for (i = kept = 0; i < n; )
        if (term[++i] != "+0") term[++kept] = term[i]
      return kept == 0 ? "+0" : joined_in_order(term, kept, " ")
    }
    function signed_term(sign, s,    factor, n, i) {
      n = split_at(s, " * ", factor)
      for (i = 1; i <= n; ++i) factor[i] = factor_in_order(factor[i])
      s = joined_in_order(factor, n, " * ")
      return (s == "0" ? "+" : sign) s
    }
    # A factor: what each outermost pair of parentheses holds is put in order.
    function factor_in_order(s,    text, depth, i, c, start) {
      if (s ~ "^-?" number "$" && s + 0 < 1e-12 && s + 0 > -1e-12) return "0"
      text = ""; depth = 0
      for (i = 1; i <= length(s); ++i) {
        c = substr(s, i, 1)
        if (c == "(" && depth++ == 0) {
          start = i + 1
          text = text c
        } else if (c == ")" && depth > 0 && --depth == 0) {
          text = text in_order(substr(s, start, i - start)) c
        } else if (depth == 0) {
          text = text c
        }
      }
      return depth == 0 ? text : s
    }
    function key(line, shape) {
      sub(/[ \t]+$/, "", line)
      sub(/Time use = [-0-9.e+]+/, "Time use = ...", line)
      if (shape) gsub(number, "#", line)
      if (unordered) {
        gsub(/[ \t]+/, " ", line)
        sub(/^ /, "", line)
        line = in_order(line)
      }
      return line
    }
    FNR == NR { want[++wanted] = $0; next }
    { got[++lines] = $0 }
    END {
      pieces = 1
      for (i = 1; i <= wanted; ++i)
        if (want[i] == "...") ++pieces
        else size[pieces] = size[pieces] + 1
      for (pass = 0; pass <= 1; ++pass) {
        at = from
        shown = ""
        line = 1  # in EXPECTED
        for (piece = 1; piece <= pieces; ++piece) {
          for (first = at + 1; first + size[piece] - 1 <= lines; ++first) {
            for (i = 0; i < size[piece] && key(got[first + i], pass) == key(want[line + i], pass); ++i) {}
            if (i == size[piece]) break
          }
          if (first + size[piece] - 1 > lines) break
          for (i = 0; i < size[piece]; ++i) {
            text = got[first + i]
            sub(/[ \t]+$/, "", text)
            shown = shown text "\n"
          }
          if (piece < pieces) shown = shown "...\n"
          at = first + size[piece] - 1
          line += size[piece] + 1
        }
        if (piece > pieces) {
          print (pass ? "shape" : "exact"), at
          if (pass) printf "%s", shown
          exit
        }
      }
      print "none"
    }' "$2" "$1"
}

# trimmed FILE: the lines of FILE without the blanks at their ends, and without the empty lines at
# its end.
trimmed() {
  sed -E 's/[ \t]+$//' "$1" | awk '/./ { for (; blank > 0; --blank) print ""; print; next } { ++blank }'
}

# run_in DIRECTORY FILE OUTPUT: runs the command file there, fails unless it ends well, and keeps
# its messages about a statement, which the output blocks of the run must show.
run_in() {
  (cd "$1" && timeout 120 "$KESTRUM" "$2" </dev/null >"$3" 2>&1) ||
    { echo "$name:$fence_line: $2 ends with status $?" && status=1; }
  local message
  unshown=()
  while IFS= read -r message; do
    [[ -n ${seen["$message"]:-} ]] || unshown+=("$message")
  done < <(grep -E "^[^ ]+:[0-9]+: " "$3" || true)
}

# check_shown: fails if the last run printed a message about a statement that no block showed.
check_shown() {
  if ((${#unshown[@]})); then
    printf '%s\n' "${unshown[@]}"
    echo "$name:$run_line: $run has the messages above"
    status=1
  fi
  unshown=()
}

# shown_in FILE: takes the lines of FILE off the messages that are still to be shown.
shown_in() {
  local message kept=()
  for message in "${unshown[@]}"; do
    if grep -qxF -- "$message" "$1"; then
      seen["$message"]=1
    else
      kept+=("$message")
    fi
  done
  unshown=("${kept[@]}")
}

# The `kestrum` of the shell blocks.
mkdir "$scratch/bin"
ln -s "$KESTRUM" "$scratch/bin/kestrum"

status=0
unshown=()
for document in "$@"; do
  declare -A seen=()  # the messages that the document has shown
  name=${document#"$root/"}
  directory=$scratch/$(basename "$document" .md)
  mkdir -p "$directory"
  lines=()      # the document as it is to be, for --refresh
  block=()      # the lines of the open block
  info=''       # the words after its fence
  fence_line=0  # the line where it opens
  run=''        # the file that ran last
  run_line=0    # the line of the block that ran it
  shown=0       # the lines of its output that blocks have shown
  changed=0
  number=0
  in_block=0
  while IFS= read -r line || [[ -n $line ]]; do
    ((++number))
    if ((!in_block)); then
      lines+=("$line")
      if [[ $line =~ ^\`\`\`(.*)$ ]]; then
        in_block=1 info=${BASH_REMATCH[1]} fence_line=$number block=()
      fi
      continue
    fi
    if [[ $line != '```' ]]; then
      block+=("$line")
      continue
    fi
    in_block=0
    read -r kind role rest <<<"$info" || true
    if [[ $kind == kes && -n $role ]]; then
      check_shown
      printf '%s\n' "${block[@]}" >>"$directory/$role"
      run=$role shown=0 run_line=$fence_line
      run_in "$directory" "$role" "$directory/$role.output"
    elif [[ $kind == sh && $role == shell ]]; then
      check_shown
      run=shell shown=0 run_line=$fence_line
      printf '%s\n' "${block[@]}" >"$scratch/commands"
      (cd "$directory" && PATH=$scratch/bin:$PATH timeout 120 bash "$scratch/commands" \
        </dev/null >"$directory/shell.output" 2>&1) || true
    elif [[ $kind == text && $role == output && $rest =~ (^| )of\ (.+)$ ]]; then
      check_shown
      run=${BASH_REMATCH[2]} shown=0 run_line=$fence_line
      mkdir -p "$scratch/$run"
      run_in "$scratch/$run" "$root/$run" "$directory/${run//\//_}.output"
      run=${run//\//_}
    fi
    if [[ $kind == text && $role == file ]]; then
      read -r file notes <<<"$rest" || true
      printf '%s\n' "${block[@]}" >"$scratch/expected"
      [[ $notes == annotated ]] && sed -i -E 's/ {2,}.*$//' "$scratch/expected"
      if [[ ! -f $directory/$file ]]; then
        echo "$name:$fence_line: no run has written $file"
        status=1
      elif ! trimmed "$directory/$file" | cmp -s - <(trimmed "$scratch/expected"); then
        echo "$name:$fence_line: $file does not hold this:"
        sed 's/^/  /' "$scratch/expected"
        echo "but this:"
        head -n 40 "$directory/$file" | sed 's/^/  /'
        status=1
      fi
    elif [[ $kind == text && $role == output ]]; then
      if [[ -z $run ]]; then
        echo "$name:$fence_line: an output block before any run"
        status=1
      else
        printf '%s\n' "${block[@]}" >"$scratch/expected"
        {
          read -r found last
          mapfile -t refreshed
        } < <(locate "$directory/$run.output" "$scratch/expected" "$shown" \
          "$([[ $rest == unordered ]] && echo 1 || echo 0)")
        if [[ $found == exact ]]; then
          shown=$last
          shown_in "$scratch/expected"
        elif [[ $found == shape && $refresh == 1 ]]; then
          block=("${refreshed[@]}") shown=$last changed=1
          shown_in <(printf '%s\n' "${refreshed[@]}")
          echo "$name:$fence_line: refreshed"
        else
          echo "$name:$fence_line: $run does not print this:"
          sed 's/^/  /' "$scratch/expected"
          if [[ $found == shape ]]; then
            echo "but this:"
            printf '  %s\n' "${refreshed[@]}"
          else
            echo "Its output after the lines already shown begins:"
            tail -n +"$((shown + 1))" "$directory/$run.output" | head -n 40 | sed 's/^/  /'
          fi
          status=1
        fi
      fi
    fi
    lines+=("${block[@]}" "$line")
  done <"$document"
  check_shown
  if ((in_block)); then
    echo "$name:$fence_line: a block that does not end"
    status=1
  fi
  ((changed)) && printf '%s\n' "${lines[@]}" >"$document"
  echo "checked $name"
done
exit "$status"
