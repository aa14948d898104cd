// Copies go through the core's clipboard writer; the web view's own clipboard
// serves only when the core answers false or lacks the command.

// `native()` is the core's copy; `fallback()` the web view's. A plain-text
// rejection that names a missing command means the core has no such copy; any
// other rejection (an error record above all) goes to the caller.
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
    const focused = document.activeElement;
    const area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    document.body.append(area);
    area.select();
    let done = false;
    try {
      done = document.execCommand('copy');
    } finally {
      area.remove();
      // The field the user was in gets its focus back.
      if (focused && focused !== document.body && focused.isConnected) focused.focus?.();
    }
    return done;
  }
}
