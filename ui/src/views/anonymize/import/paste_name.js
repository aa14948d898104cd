// The name given to pasted text: the base, "_<k+1>" when k loaded documents
// already bear a name beginning with it, then ".txt".
export function pastedName(base, docs) {
  const k = docs.filter((doc) => String(doc.name).startsWith(base)).length;
  return k > 0 ? `${base}_${k + 1}.txt` : `${base}.txt`;
}
