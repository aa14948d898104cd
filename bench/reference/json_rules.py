#!/usr/bin/env python3
"""What a user would write with Python's json module instead of Velisk, for
the generated JSON document (an array of people): the first names, last names
and contact e-mails numbered through dictionaries, the document written back.
The reference for time and memory, not a model of Velisk's exact output.

  json_rules.py DOCUMENT >OUT
"""
import json
import sys

numbers = {}


def number(prefix, value):
    seen = numbers.setdefault(prefix, {})
    if value not in seen:
        seen[value] = f'{prefix}{len(seen) + 1}'
    return seen[value]


with open(sys.argv[1], encoding='utf-8') as f:
    people = json.load(f)
for person in people:
    person['prenom'] = number('PRENOM_', person['prenom'])
    person['nom'] = number('NOM_', person['nom'])
    contact = person.get('contact')
    if isinstance(contact, dict) and 'email' in contact:
        contact['email'] = number('EMAIL_', contact['email'])
# dumps, not dump: dump encodes in Python, dumps in the module's C encoder.
sys.stdout.write(json.dumps(people, ensure_ascii=False))
sys.stdout.write('\n')
