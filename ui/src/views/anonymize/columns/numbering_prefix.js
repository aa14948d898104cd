// The text proposed to a column that starts numbering.

// Up to 14 ASCII letters and digits of the name, upper case, accents dropped.
export function namePrefix(name) {
  const plain = String(name ?? '')
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^A-Za-z0-9]/g, '')
    .toUpperCase();
  return plain.slice(0, 14);
}

// "MAC " or "IP " when the column holds addresses, else a prefix from its name,
// else "COL<n>_".
export function numberingText(name, index, hint) {
  if (hint?.mac) return 'MAC ';
  if (hint?.ip) return 'IP ';
  const prefix = namePrefix(name);
  if (prefix !== '' && /^[A-Z]/.test(prefix)) return `${prefix}_`;
  return `COL${index + 1}_`;
}
