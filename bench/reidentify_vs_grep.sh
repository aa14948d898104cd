#!/usr/bin/env bash
# Restoring 100 MB of generated answer text with tables of 10^3 and 10^5
# entries, timed against `grep -o -F -f` over the same literals and the same
# text, in the same run.
#
#   bench/reidentify_vs_grep.sh [build dir, default build] [work dir, default a temporary one]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
work="${2:-$(mktemp -d)}"
bench="$build/bin/velisk_bench"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
mkdir -p "$work"

# The table: four in five entries numbered CLIENT_, the rest words and MAC
# addresses. The text: words, one in eight a token, most of them exact
# replacements, some in another case, with another separator or unknown.
generate() {
  python3 - "$1" "$2" "$3" "$4" <<'PY'
import random, sys
entries, table_path, literals_path, text_path = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
rng = random.Random(entries)
letters = 'abcdefghijklmnopqrstuvwxyz'
rows = []
numbered = entries * 4 // 5
for i in range(numbered):
    rows.append(('num:CLIENT_', f'CLIENT_{i + 1}', f'Nom{i} Prénom'))
for i in range(entries - numbered):
    if i % 3 == 2:
        rows.append(('mac', '02:1A:2B:%02X:%02X:%02X' % (i >> 16 & 255, i >> 8 & 255, i & 255), f'00:11:22:33:44:{i & 255:02X}'))
    else:
        rows.append(('mot', 'NOM_' + ''.join(rng.choices(letters.upper(), k=6)), f'Personne {i}'))
with open(table_path, 'w', encoding='utf-8') as t:
    for kind, rep, orig in rows:
        t.write(f'{kind}\t{rep}\t{orig}\n')
with open(literals_path, 'w', encoding='utf-8') as l:
    for _, rep, _ in rows:
        l.write(rep + '\n')
vocabulary = [''.join(rng.choices(letters, k=rng.randint(3, 10))) for _ in range(20000)]
vocabulary += ['été', 'données', 'reçu', 'numéro', 'adresse']
replacements = [r[1] for r in rows]
target = 100 * 1024 * 1024
with open(text_path, 'w', encoding='utf-8') as out:
    size = 0
    while size < target:
        words = rng.choices(vocabulary, k=8000)
        for k in range(0, len(words), 8):
            pick = rng.random()
            token = rng.choice(replacements)
            if pick < 0.85:
                words[k] = token
            elif pick < 0.90:
                words[k] = token.lower()
            elif pick < 0.95:
                words[k] = token.replace('_', '-')
            else:
                words[k] = f'CLIENT_{numbered + rng.randint(1, 1000)}'
        chunk = []
        for k in range(0, len(words), 12):
            chunk.append(' '.join(words[k:k + 12]) + '.\n')
        piece = ''.join(chunk)
        out.write(piece)
        size += len(piece.encode('utf-8'))
PY
}

seconds() { python3 -c 'import sys,time; print(f"{time.time():.3f}")'; }

printf '%-8s %10s %12s %12s %12s %8s %8s\n' entries MB built_s kept_s grep_s ratio ratio_kept
for entries in 1000 100000; do
  table="$work/table-$entries.tsv" literals="$work/literals-$entries.txt" text="$work/text-$entries.txt"
  [ -s "$text" ] || generate "$entries" "$table" "$literals" "$text"
  mb=$(( $(stat -c %s "$text") / 1048576 ))
  # Our figures are the benchmark's own time per restore, the reading of the
  # files left out: with the index built by the call (every pass and search
  # included), and with the index kept from an earlier call.
  times=$(VELISK_REID_TEXT="$text" VELISK_REID_TABLE="$table" "$bench" \
         --benchmark_filter='^BM_Reidentify(Files|KeptIndex)' --benchmark_format=csv 2>/dev/null |
       awk -F, '/BM_ReidentifyFiles/ { built = $3 } /BM_ReidentifyKeptIndex/ { kept = $3 } END { print built, kept }')
  read -r ms kept_ms <<<"$times"
  ours=$(python3 -c "print(f'{$ms / 1000:.3f}')")
  ours_kept=$(python3 -c "print(f'{$kept_ms / 1000:.3f}')")
  start=$(seconds)
  # Into a file: GNU grep stops at the first match when its output is /dev/null.
  LC_ALL=C grep -o -F -f "$literals" "$text" >"$work/grep.out"
  end=$(seconds)
  theirs=$(python3 -c "print(f'{$end - $start:.3f}')")
  ratio=$(python3 -c "print(f'{($end - $start) / ($ms / 1000):.2f}x')")
  ratio_kept=$(python3 -c "print(f'{($end - $start) / ($kept_ms / 1000):.2f}x')")
  printf '%-8s %10s %12s %12s %12s %8s %8s\n' "$entries" "$mb" "$ours" "$ours_kept" "$theirs" "$ratio" "$ratio_kept"
done
