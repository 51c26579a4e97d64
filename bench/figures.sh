#!/usr/bin/env bash
# Measures the speed goals beside their peers and prints one markdown table:
# goal, engine figure, peer figure, engine/peer and the goal's bound.
#
# Usage: bench/figures.sh [goal ...]
#   goal    run only these goals (names from the list below); all by default
#   ROUNDS  rounds of each pair, engine then peer in turn (default 4)
#   CORE    the core every measured run is pinned to (default the last core
#           this script may run on)
#
# It configures and builds the Release bench tree (build/bench), with the
# corpus when ../shared/corpus exists. Each figure is the minimum over the
# rounds of the CPU time: a benchmark timed by hand (/manual_time) already
# reports CPU seconds as its time, its own or its peer process's.
set -euo pipefail

cd "$(dirname "$0")/.."
bin=$PWD/build/bench/bench
rounds=${ROUNDS:-4}
core=${CORE:-$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')}

# goal|program|engine's benchmarks|peer's benchmarks (regexes, peer optional)
goals=(
  "fill|raster_bench|^BM_FillEngine/|^BM_FillFreetype/"
  "stroke|raster_bench|^BM_StrokeEngine/|^BM_StrokeFreetype/"
  "glyphs|fontscaler_bench|^BM_EngineRenderAllGlyphs/2/[0-9]+/0$|^BM_FreeTypeRenderAllGlyphs/2/[0-9]+/0$"
  "paths|pdf_paint_bench|^BM_EngineManyPaths/65869|^BM_MutoolManyPaths/65869"
  "clips|pdf_paint_bench|^BM_EngineClipPairs/|^BM_MutoolClipPairs/"
  "corpus|pdf_paint_bench|^BM_CorpusPaint/|^BM_CorpusMutool/"
  "firstpage|pdf_document_bench|^BM_FirstPage/|^BM_FirstPage(Mutool|Pdftoppm)/"
  "reader|reader_bench|^BM_ReaderFirstPage/|^BM_ReaderMutool/"
  "readerbook|reader_bench|^BM_ReaderBook/|^BM_ReaderBookMutool/"
  "book|book_bench|^BM_BookPaginated/|^BM_BookChaptersPaginatedAlone/"
  "open|book_bench|^BM_(Corpus)?BookOpenedAtPage/|"
  "fontsize|book_bench|^BM_BookFontSizeChangedAndBack/|"
  "link|book_bench|^BM_LinkAtPoint/|"
  "search|reflow_bench|^BM_FindText/|^BM_GrepIgnoreCase/"
  "quality|textlayout_bench|^BM_QualityChapter/|^BM_HbShapeGreedyChapter/"
  "memory|pdf_document_bench|^BM_PageAfterPageMemory/|"
  "pdfsearch|reader_bench|^BM_ReaderSearch/|^BM_ReaderSearch(Pdftotext)?Grep/"
  "pdftext|reader_bench|^BM_ReaderPageText/|^BM_ReaderPageTextPdftotext/"
)

selected=()
for line in "${goals[@]}"; do
  name=${line%%|*}
  if (($# == 0)) || [[ " $* " == *" $name "* ]]; then selected+=("$line"); fi
done
if ((${#selected[@]} == 0)); then
  echo "figures: no goal named $*; the goals are: $(printf '%s ' "${goals[@]%%|*}")" >&2
  exit 2
fi

corpus=()
[ -d ../shared/corpus ] && corpus=(-DBOOKENGINE_CORPUS="$(cd ../shared/corpus && pwd)")
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBOOKENGINE_BENCH=ON -DBOOKENGINE_TESTS=OFF \
  "${corpus[@]}" >/dev/null
programs=$(printf '%s\n' "${selected[@]}" | cut -d'|' -f2 | sort -u)
# shellcheck disable=SC2086
cmake --build build/bench --target $programs >&2

results=$(mktemp -d /tmp/figures.XXXXXX)
trap 'rm -rf "$results"' EXIT

# Runs the benchmarks of `program` matching `filter` once on the core, into
# results/<goal>.<side>.<round>.json; the program's messages show only when
# it fails. The programs run in the results folder, where the files some
# write into their working folder go too.
run() {
  local goal=$1 side=$2 round=$3 program=$4 filter=$5
  [ -n "$filter" ] || return 0
  echo "figures: $goal $side round $round" >&2
  local out="$results/$goal.$side.$round"
  (cd "$results" && taskset -c "$core" "$bin/$program" --benchmark_filter="$filter" \
    --benchmark_out="$out.json" --benchmark_out_format=json) >/dev/null 2>"$out.log" || {
    cat "$out.log" >&2
    exit 1
  }
}

for line in "${selected[@]}"; do
  IFS='|' read -r goal program engine peer <<<"$line"
  for ((round = 1; round <= rounds; ++round)); do
    run "$goal" engine "$round" "$program" "$engine"
    run "$goal" peer "$round" "$program" "$peer"
  done
done

python3 - "$results" "$(printf '%s\n' "${selected[@]}" | cut -d'|' -f1)" <<'EOF'
import glob, json, math, re, sys

folder, goals = sys.argv[1], sys.argv[2].split()
SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

# name -> {"seconds": ..., counter: ..., "label": ..., "error": ...} over
# every round: the minimum of times, the maximum of megabytes (memory is
# judged by its worst round). Names lose the suffixes the options add.
runs = {}
for path in glob.glob(folder + "/*.json"):
    for b in json.load(open(path))["benchmarks"]:
        name = re.sub(r"/(iterations:\d+|manual_time)", "", b["name"])
        entry = runs.setdefault(name, {"label": b.get("label", "")})
        if b.get("error_occurred"):
            entry["error"] = b.get("error_message", "skipped")
            continue
        values = {"seconds": b["real_time" if b["name"].endswith("/manual_time") else "cpu_time"]
                  * SCALE[b["time_unit"]]}
        for key, value in b.items():
            if isinstance(value, (int, float)) and key not in (
                    "real_time", "cpu_time", "iterations", "repetitions", "repetition_index", "threads",
                    "family_index", "per_family_instance_index"):
                values[key] = value
        for key, value in values.items():
            entry[key] = (max if "MB" in key else min)(entry.get(key, value), value)

def seconds(value):
    if value is None:
        return ""
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if abs(value) >= scale or unit == "us":
            return "%.3g %s" % (value / scale, unit)

rows = []

def figure(name, key="seconds"):
    entry = runs.get(name)
    if entry is None:
        return None, "not run"
    if "error" in entry:
        return None, entry["error"]
    return entry.get(key), None

# A row of benchmark `engine`'s `key` against benchmark `peer`'s
# `peer_key` (by default the same).
def pair(goal, engine, peer, bound, key="seconds", show=seconds, peer_key=None):
    e, why = figure(engine, key)
    p, peer_why = figure(peer, peer_key or key) if peer else (None, None)
    why = why or peer_why
    ratio = "%.2f" % (e / p) if e is not None and p else ""
    rows.append((goal, show(e) if why is None else "(%s)" % why, show(p) if peer else "", ratio, bound))

def alone(goal, engine, bound, key="seconds", show=seconds):
    pair(goal, engine, None, bound, key, show)

def megabytes(value):
    return "" if value is None else "%.1f MB" % value

# The geomean is against mutool's time less its floor (its start and its
# writing of the image), the stricter figure; pages the engine does not
# open, or where mutool takes no longer than on its floor, are left out of
# it and counted. The worst page is against mutool's whole process, as a
# reader waits for it (a page drawn in microseconds less the floor is noise).
# `paint` is the engine's time of a page from its entry (by default its
# time; through the Java API the paint alone, not the open).
def corpus(dpi, engine="BM_CorpusPaint", peer_name="BM_CorpusMutool", what="corpus page 1",
           paint=lambda entry: entry.get("seconds"), worst_bound="3"):
    ratios = []
    whole = []
    left_out = 0
    for name, entry in runs.items():
        m = re.fullmatch(r"%s/(.+)/%d" % (engine, dpi), name)
        if not m:
            continue
        peer = runs.get("%s/%s/%d" % (peer_name, m.group(1), dpi), {})
        # The floor is mutool's run on an empty page of the same size: its
        # start and its writing of the image, taken off.
        net = peer.get("seconds", 0) - peer.get("floor_ms", 0) / 1000
        time = paint(entry)
        if time is not None and peer.get("seconds"):
            whole.append((time / peer["seconds"], m.group(1), time, peer["seconds"]))
        if time is None or net <= 0:
            left_out += 1
            continue
        ratios.append((time / net, m.group(1), time, net))
    if not ratios:
        rows.append(("%s at %d dpi" % (what, dpi), "(not run)", "", "", ""))
        return
    rows.append(("%s at %d dpi, geomean of %d pages, %d left out (mutool less its floor)"
                 % (what, dpi, len(ratios), left_out),
                 seconds(geomean([r[2] for r in ratios])), seconds(geomean([r[3] for r in ratios])),
                 "%.2f" % geomean([r[0] for r in ratios]), "1.0"))
    worst = max(whole)
    rows.append(("%s at %d dpi, worst against mutool's process: %s" % (what, dpi, worst[1]),
                 seconds(worst[2]), seconds(worst[3]), "%.2f" % worst[0], worst_bound))

def geomean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))

# Open and page 1 through the Java API against mutool's whole process on
# the same page (mutool opens the file too).
def first_page(dpi):
    ratios = []
    for name, entry in runs.items():
        m = re.fullmatch(r"BM_ReaderFirstPage/(.+)/%d" % dpi, name)
        peer = runs.get("BM_ReaderMutool/%s/%d" % (m.group(1), dpi), {}) if m else {}
        if m and "seconds" in entry and peer.get("seconds"):
            ratios.append((entry["seconds"] / peer["seconds"], entry["seconds"], peer["seconds"]))
    if not ratios:
        rows.append(("open and page 1 through the Java API at %d dpi" % dpi, "(not run)", "", "", ""))
        return
    rows.append(("open and page 1 through the Java API at %d dpi, geomean of %d files, vs mutool's process"
                 % (dpi, len(ratios)), seconds(geomean([r[1] for r in ratios])),
                 seconds(geomean([r[2] for r in ratios])), "%.2f" % geomean([r[0] for r in ratios]), "1.0"))

for goal in goals:
    if goal == "fill":
        for arg, what in enumerate(("text page", "dense shapes", "zoomed text")):
            pair("path fill, %s, vs FreeType" % what, "BM_FillEngine/%d" % arg, "BM_FillFreetype/%d" % arg, "1.5")
    elif goal == "stroke":
        for arg, what in enumerate(("text", "dense")):
            pair("strokes, %s, vs FreeType" % what, "BM_StrokeEngine/%d" % arg, "BM_StrokeFreetype/%d" % arg, "1.5")
    elif goal == "glyphs":
        # Every glyph of a TrueType font, unhinted on both sides.
        for ppem in (12, 24, 48):
            pair("TrueType glyphs at %d ppem vs unhinted FreeType" % ppem, "BM_EngineRenderAllGlyphs/2/%d/0" % ppem,
                 "BM_FreeTypeRenderAllGlyphs/2/%d/0" % ppem, "1.5")
    elif goal == "paths":
        pair("65,869-path page vs mutool", "BM_EngineManyPaths/65869", "BM_MutoolManyPaths/65869", "2")
    elif goal == "clips":
        for arg, shape in enumerate(("circle", "rectangle")):
            pair("20,000 clip pairs, %s, vs mutool" % shape, "BM_EngineClipPairs/%d" % arg,
                 "BM_MutoolClipPairs/%d" % arg, "informational")
    elif goal == "corpus":
        corpus(72)
        corpus(150)
    elif goal == "reader":
        paint_alone = lambda entry: entry["paint_ms"] / 1000 if "paint_ms" in entry else None
        for dpi in (72, 150):
            corpus(dpi, "BM_ReaderFirstPage", "BM_ReaderMutool", "page 1 painted into a Java int[]", paint_alone,
                   "2")
            first_page(dpi)
    elif goal == "readerbook":
        # The page a reader is shown, as the render says, and mutool's page
        # at the same place of its own layout.
        for page in ("1", "300", "500", "last"):
            shown = runs.get("BM_ReaderBook/" + page, {})
            drawn = runs.get("BM_ReaderBookMutool/" + page, {})
            where = "its last page" if page == "last" else "page " + page
            pair("biggest corpus book opened at %s through the Java API on a 1 MiB thread (shows %d of %d)"
                 " vs mutool draw (its page %d of %d)"
                 % (where, shown.get("shown_page", 0), shown.get("pages", 0), drawn.get("mutool_page", 0),
                    drawn.get("mutool_pages", 0)), "BM_ReaderBook/" + page, "BM_ReaderBookMutool/" + page, "< 0.5 s")
    elif goal == "firstpage":
        for arg in range(7):
            label = runs.get("BM_FirstPage/%d" % arg, {}).get("label", str(arg))
            for peer in ("Mutool", "Pdftoppm"):
                pair("first page at 150 dpi, %s, vs %s" % (label, peer.lower()), "BM_FirstPage/%d" % arg,
                     "BM_FirstPage%s/%d" % (peer, arg), "1")
    elif goal == "book":
        pair("150-chapter book paginated vs its chapters alone", "BM_BookPaginated",
             "BM_BookChaptersPaginatedAlone", "1.5")
    elif goal == "open":
        # Each page opened without and with its number asked (numbered:1,
        # the exact number a reader is shown).
        for numbered, how in ((0, ""), (1, ", its number shown")):
            for page, where in ((5, "page 5"), (300, "page 300"), (0, "the last page")):
                alone("150-chapter book opened at %s%s" % (where, how),
                      "BM_BookOpenedAtPage/page:%d/numbered:%d" % (page, numbered), "< 0.5 s")
            for page, where in ((500, "page 500"), (0, "the last page")):
                pair("biggest corpus book opened at %s%s vs at its first page" % (where, how),
                     "BM_CorpusBookOpenedAtPage/page:%d/numbered:%d" % (page, numbered),
                     "BM_CorpusBookOpenedAtPage/page:1/numbered:%d" % numbered, "< 0.5 s")
    elif goal == "fontsize":
        for arg in (1, 0):
            name = "BM_BookFontSizeChangedAndBack/paginated_at_18:%d" % arg
            for step in ("to18", "back12") if arg else ("back12",):
                pair("font size %s paginated (paginated_at_18:%d) vs the first layout" % (step, arg), name, name,
                     "1", key=step + "_paginated_s", peer_key="first_paginated_s")
    elif goal == "link":
        for arg, where in enumerate(("first link", "last link", "no link")):
            alone("link hit test, %s" % where, "BM_LinkAtPoint/first_last_none:%d" % arg, "< 100 us")
    elif goal == "search":
        for case in ("lastParagraph", "accentsMiss", "backwardMiss", "everyWord"):
            pair("search 4 MB, %s, vs grep -i" % case, "BM_FindText/" + case, "BM_GrepIgnoreCase/" + case, "2")
        pair("search 4 MB, lastParagraph right after a change of the tree, vs grep -i",
             "BM_FindText/lastParagraphAfterChange", "BM_GrepIgnoreCase/lastParagraph", "2")
    elif goal == "quality":
        for arg, what in enumerate(("one run a paragraph", "one span a word", "en and de paragraphs")):
            pair("quality engine, 1 MB chapter, %s, vs hb-shape + greedy" % what, "BM_QualityChapter/%d" % arg,
                 "BM_HbShapeGreedyChapter", "1.5")
    elif goal == "memory":
        for counter in ("MB_growth_last", "MB_growth_most", "MB_in_use_growth_last", "MB_resident"):
            alone("352 pages shown one after another: %s" % counter, "BM_PageAfterPageMemory", "flat",
                  key=counter, show=megabytes)

    elif goal == "pdfsearch":
        for pages in (303, 3303):
            for word in ("knockout", "zebra"):
                case = "%d_pages/%s" % (pages, word)
                pair("PDF of %d pages searched again for %s through the Java API vs grep -c -i of its text"
                     % (pages, word), "BM_ReaderSearch/" + case, "BM_ReaderSearchGrep/" + case, "2")
                pair("PDF of %d pages searched again for %s vs pdftotext piped to grep -c -i" % (pages, word),
                     "BM_ReaderSearch/" + case, "BM_ReaderSearchPdftotextGrep/" + case, "informational")
    elif goal == "pdftext":
        for pages in (303, 3303):
            pair("text of every page of %d pages through the Java API: C heap peak vs pdftotext's process" % pages,
                 "BM_ReaderPageText/%d_pages" % pages, "BM_ReaderPageTextPdftotext/%d_pages" % pages, "bounded",
                 key="native_peak_MB", show=megabytes, peer_key="peak_MB")
            pair("text of every page of %d pages through the Java API vs pdftotext" % pages,
                 "BM_ReaderPageText/%d_pages" % pages, "BM_ReaderPageTextPdftotext/%d_pages" % pages, "informational")

print("| goal | engine | peer | engine/peer | bound |")
print("|---|---|---|---|---|")
for row in rows:
    print("| " + " | ".join(row) + " |")
EOF
