# Companion of batch_photos.js (sourced by run_scenario.sh): fifty photos of 12 to
# 16 megapixels (corpus photos repeated) in the pictures folder, and the memory of
# the web view's process sampled while the scenario runs.
setup() {
  local folder=$HOME/Pictures/phone
  mkdir -p "$folder"
  local photos=("$CORPUS/photos/dragonfly.jpg" "$CORPUS/photos/sunset.jpg" "$CORPUS/photos/seeding.jpg")
  for i in $(seq -w 1 50); do
    cp "${photos[$((10#$i % 3))]}" "$folder/IMG_00$i.jpg"
  done
}

# The memory of the web processes below the program, summed, in KiB: resident
# (shared libraries included) and anonymous (the page's own), each now and at its
# peak: "<rss> <rss peak> <anon> <anon peak>" in $HOME/webprocess-kib.txt,
# rewritten every 100 ms.
descendants() {
  local child
  for child in $(pgrep -P "$1"); do
    echo "$child"
    descendants "$child"
  done
}

web_process_kib() {
  local rss=0 anon=0 process
  for process in $(descendants "$1"); do
    [[ $(cat "/proc/$process/comm" 2>/dev/null) == WebKitWebProces* ]] || continue
    read -r r a < <(awk '/^VmRSS:/ { r = $2 } /^RssAnon:/ { a = $2 } END { print r + 0, a + 0 }' "/proc/$process/status" 2>/dev/null)
    rss=$((rss + ${r:-0})) anon=$((anon + ${a:-0}))
  done
  echo "$rss $anon"
}

during() {
  local rss_peak=0 anon_peak=0 rss anon
  while kill -0 "$pid" 2>/dev/null; do
    read -r rss anon < <(web_process_kib "$pid")
    ((rss > rss_peak)) && rss_peak=$rss
    ((anon > anon_peak)) && anon_peak=$anon
    echo "$rss $rss_peak $anon $anon_peak" >"$HOME/webprocess-kib.tmp" && mv "$HOME/webprocess-kib.tmp" "$HOME/webprocess-kib.txt"
    sleep 0.1
  done
}
