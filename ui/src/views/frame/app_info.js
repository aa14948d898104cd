// What the page knows of the program itself: the product name compiled into
// the page, and from the core the build version and the crash-report state.
// Asked once; until the core answers, the crash-report state counts as
// undetermined. The copyright line is the page's own, in each language.
import { api } from '../../host/page_bridge.js';
import { APP_NAME } from '../../i18n/index.js';

// Not page state: the program's facts, fixed for the run, asked once.
let known = null;

export async function programInfo() {
  if (known) return known;
  try {
    const info = await api.appInfo();
    known = {
      name: APP_NAME,
      version: typeof info?.version === 'string' ? info.version : '',
      crashReports: info?.crashReports === 'off' || info?.crashReports === 'on' ? info.crashReports : 'undetermined',
    };
    return known;
  } catch {
    return { name: APP_NAME, version: '', crashReports: 'undetermined' };
  }
}
