#!/usr/bin/env python3
"""Writes a mapping table and an answer text that quotes its replacements,
for timing the restoring of real values.

The table: four in five entries numbered CLIENT_, the rest words and MAC
addresses. The text: words, one in eight a token, most of them exact
replacements, some in another case, with another separator or unknown. The
same arguments always give the same bytes.

  answer_text.py ENTRIES TEXT_BYTES DIR

writes in DIR: table.tsv (kind, replacement, original: one entry a line),
table.csv (the table's saved text form, for `table_import`), literals.txt (the
replacements, one a line, for `grep -F -f`) and text.txt (the answer).
"""
import os
import random
import sys

entries, text_bytes, out_dir = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
os.makedirs(out_dir, exist_ok=True)
rng = random.Random(entries)
letters = 'abcdefghijklmnopqrstuvwxyz'
rows = []
numbered = entries * 4 // 5
for i in range(numbered):
    rows.append(('num:CLIENT_', f'CLIENT_{i + 1}', f'Nom{i} Prénom'))
for i in range(entries - numbered):
    if i % 3 == 2:
        rows.append(('mac', '02:1A:2B:%02X:%02X:%02X' % (i >> 16 & 255, i >> 8 & 255, i & 255),
                     '00:11:22:%02X:%02X:%02X' % (i >> 16 & 255, i >> 8 & 255, i & 255)))
    else:
        rows.append(('mot', 'NOM_' + ''.join(rng.choices(letters.upper(), k=6)), f'Personne {i}'))


def quoted(cell):
    return '"' + cell.replace('"', '""') + '"'


with open(os.path.join(out_dir, 'table.tsv'), 'w', encoding='utf-8') as t, \
        open(os.path.join(out_dir, 'table.csv'), 'w', encoding='utf-8', newline='') as c, \
        open(os.path.join(out_dir, 'literals.txt'), 'w', encoding='utf-8') as lit:
    c.write('identifiant;valeur_originale;type\r\n')
    for kind, rep, orig in rows:
        t.write(f'{kind}\t{rep}\t{orig}\n')
        c.write(f'{quoted(rep)};{quoted(orig)};{quoted(kind)}\r\n')
        lit.write(rep + '\n')

vocabulary = [''.join(rng.choices(letters, k=rng.randint(3, 10))) for _ in range(20000)]
vocabulary += ['été', 'données', 'reçu', 'numéro', 'adresse']
replacements = [r[1] for r in rows]
with open(os.path.join(out_dir, 'text.txt'), 'w', encoding='utf-8') as out:
    size = 0
    while size < text_bytes:
        words = rng.choices(vocabulary, k=min(8000, max(96, text_bytes // 6)))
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
        piece = ''.join(' '.join(words[k:k + 12]) + '.\n' for k in range(0, len(words), 12))
        encoded = piece.encode('utf-8')
        if size + len(encoded) > text_bytes:
            # The last piece is cut at a line end so that the text keeps near the size asked.
            cut = piece.encode('utf-8')[:text_bytes - size]
            piece = cut[:cut.rfind(b'\n') + 1].decode('utf-8')
            encoded = piece.encode('utf-8')
            if not piece:
                break
        out.write(piece)
        size += len(encoded)
