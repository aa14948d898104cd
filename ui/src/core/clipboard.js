// Copies go through the core's clipboard writer; the web view's own clipboard
// serves only when the core answers false or lacks the command.
export async function copyWithFallback(native, fallback) {
  let copied;
  try {
    copied = await native();
  } catch (error) {
    if (typeof error === 'string' && /not found/i.test(error)) return fallback();
    throw error;
  }
  return copied === true ? true : fallback();
}

// The web view's clipboard, then the editing command "copy".
export async function webViewCopy(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    const area = document.createElement('textarea');
    area.value = text;
    document.body.append(area);
    area.select();
    const done = document.execCommand('copy');
    area.remove();
    return done;
  }
}
