#!/usr/bin/env bash
# What a first visit of the page downloads: every file of the built page folder as a server
# sends it compressed (gzip -9), beside the 2 MB target; the module alone too. A language's
# recorded voices and the font of its script (voices-CODE.* and fonts-CODE.*) come only for the
# language the game speaks: the largest language's are counted, as one language's.
#   bench/web-download-size.sh [PAGE_FOLDER]     (default build-web/page, made by ./run.sh web)
set -euo pipefail
page=${1:-build-web/page}
[ -f "$page/sw.js" ] || { echo "no page in $page: build it with ./run.sh web first" >&2; exit 2; }
target=$((2 * 1024 * 1024))
total=0 raw=0
printf '%-24s %12s %12s\n' file bytes gzip
declare -A lang_raw lang_gz
while IFS= read -r f; do
  bytes=$(stat -c %s "$page/$f")
  gz=$(gzip -9 -c "$page/$f" | wc -c)
  case $f in
    voices-*|fonts-*)
      code=${f#*-} code=${code%.*}
      lang_raw[$code]=$(( ${lang_raw[$code]:-0} + bytes ))
      lang_gz[$code]=$(( ${lang_gz[$code]:-0} + gz ))
      continue ;;
  esac
  total=$((total + gz)) raw=$((raw + bytes))
  printf '%-24s %12d %12d\n' "$f" "$bytes" "$gz"
done < <(find "$page" -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort)
largest=""
for code in "${!lang_gz[@]}"; do
  if [ -z "$largest" ] || [ "${lang_gz[$code]}" -gt "${lang_gz[$largest]}" ]; then largest=$code; fi
done
if [ -n "$largest" ]; then
  total=$((total + lang_gz[$largest])) raw=$((raw + lang_raw[$largest]))
  printf '%-24s %12d %12d\n' "$largest's voices, font" "${lang_raw[$largest]}" "${lang_gz[$largest]}"
fi
printf '%-24s %12d %12d\n' "all" "$raw" "$total"
printf 'first visit: %.2f MB gzip (target at most 2 MB): %s\n' "$(echo "$total / 1048576" | bc -l)" \
  "$([ "$total" -le "$target" ] && echo within || echo OVER)"
[ "$total" -le "$target" ]
