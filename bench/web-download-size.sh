#!/usr/bin/env bash
# What a first visit of the page downloads: every file of the built page folder as a server
# sends it compressed (gzip -9), beside the 2 MB target; the module alone too. A language's
# recorded voices (voices-CODE.js and .data) come only for the language the game speaks: the
# largest of them is counted, as one language's.
#   bench/web-download-size.sh [PAGE_FOLDER]     (default build-web/page, made by ./run.sh web)
set -euo pipefail
page=${1:-build-web/page}
[ -f "$page/sw.js" ] || { echo "no page in $page: build it with ./run.sh web first" >&2; exit 2; }
target=$((2 * 1024 * 1024))
total=0 raw=0
printf '%-24s %12s %12s\n' file bytes gzip
voices_raw=0 voices_gz=0 voices_code=""
while IFS= read -r f; do
  bytes=$(stat -c %s "$page/$f")
  gz=$(gzip -9 -c "$page/$f" | wc -c)
  case $f in
    voices-*.data)
      code=${f#voices-} code=${code%.data}
      js=$(gzip -9 -c "$page/voices-$code.js" | wc -c)
      if [ $((gz + js)) -gt "$voices_gz" ]; then
        voices_gz=$((gz + js)) voices_raw=$((bytes + $(stat -c %s "$page/voices-$code.js"))) voices_code=$code
      fi
      continue ;;
    voices-*) continue ;;
  esac
  total=$((total + gz)) raw=$((raw + bytes))
  printf '%-24s %12d %12d\n' "$f" "$bytes" "$gz"
done < <(find "$page" -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort)
if [ -n "$voices_code" ]; then
  total=$((total + voices_gz)) raw=$((raw + voices_raw))
  printf '%-24s %12d %12d\n' "voices-$voices_code.*" "$voices_raw" "$voices_gz"
fi
printf '%-24s %12d %12d\n' "all" "$raw" "$total"
printf 'first visit: %.2f MB gzip (target at most 2 MB): %s\n' "$(echo "$total / 1048576" | bc -l)" \
  "$([ "$total" -le "$target" ] && echo within || echo OVER)"
[ "$total" -le "$target" ]
