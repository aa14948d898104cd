// The accessibility tree's view of the program: its menu bar and the contents
// of one of its windows (a file dialog's list), read from Python through
// AT-SPI on a private session bus of the program and the reader.
import { execFile, execFileSync } from 'node:child_process';
import { promisify } from 'node:util';

const MENU_READER = String.raw`
import json, sys, gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi

def items(node):
    out = []
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        role = child.get_role_name()
        if role in ('menu', 'menu item', 'check menu item', 'radio menu item'):
            entry = {'label': child.get_name()}
            if role == 'menu':
                entry['items'] = items(child)
            else:
                # "mnemonic;path;shortcut", as GTK tells a menu item's keys.
                try:
                    entry['keys'] = child.get_key_binding(0)
                except Exception:
                    pass
            out.append(entry)
        elif role != 'separator':
            out.extend(items(child))
    return out

def find_bar(node, depth=0):
    if node.get_role_name() == 'menu bar':
        return node
    if depth > 12:
        return None
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            found = find_bar(child, depth + 1)
            if found is not None:
                return found
    return None

desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is None:
        continue
    bar = find_bar(app)
    if bar is not None:
        print(json.dumps(items(bar)))
        sys.exit(0)
sys.exit(3)
`;

const WINDOW_READER = String.raw`
import json, sys, gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi

title = sys.argv[1]
out = []

def walk(node, depth):
    if depth > 40 or len(out) > 20000:
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        states = child.get_state_set()
        out.append({
            'role': child.get_role_name(),
            'name': child.get_name(),
            'states': [name for name, state in (('selected', Atspi.StateType.SELECTED),
                                                ('showing', Atspi.StateType.SHOWING))
                       if states.contains(state)],
        })
        walk(child, depth + 1)

desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is None:
        continue
    for j in range(app.get_child_count()):
        window = app.get_child_at_index(j)
        if window is not None and window.get_name() == title:
            walk(window, 0)
            print(json.dumps(out))
            sys.exit(0)
sys.exit(3)
`;

// Whether the machine has AT-SPI for Python and a bus daemon to run it on.
export function hasAtspi() {
  try {
    execFileSync('/usr/bin/python3', ['-c', "import gi; gi.require_version('Atspi', '2.0')"], { stdio: 'ignore' });
    execFileSync('dbus-daemon', ['--version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// A session bus of the test's own; `stop()` ends it.
export function sessionBus() {
  const printed = execFileSync('dbus-daemon', ['--session', '--fork', '--print-address=1', '--print-pid=1'], {
    encoding: 'utf8', timeout: 10000,
  }).trim().split('\n');
  const [address, pid] = printed;
  return {
    env: { DBUS_SESSION_BUS_ADDRESS: address, NO_AT_BRIDGE: '0', GTK_A11Y: 'atk' },
    stop: () => {
      try {
        process.kill(Number(pid), 'SIGTERM');
      } catch {
        // already gone
      }
    },
  };
}

// Every node under the window titled `title`, in tree order, as
// { role, name, states } with the states 'selected' and 'showing' when set.
// Rejects when no such window is there.
export async function readAccessible(busEnv, title) {
  const { stdout } = await promisify(execFile)('/usr/bin/python3', ['-c', WINDOW_READER, title], {
    encoding: 'utf8', timeout: 20000, maxBuffer: 64 << 20, env: { ...process.env, ...busEnv },
  });
  return JSON.parse(stdout);
}

// The menus of the window, each with its label and its items' labels.
export function readMenuBar(busEnv) {
  const out = execFileSync('/usr/bin/python3', ['-c', MENU_READER], {
    encoding: 'utf8', timeout: 20000, env: { ...process.env, ...busEnv },
  });
  return JSON.parse(out);
}
