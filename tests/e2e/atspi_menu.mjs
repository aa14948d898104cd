// The accessibility tree's view of the menu bar: a private session bus for the
// program and the reader, and AT-SPI read from Python.
import { execFileSync } from 'node:child_process';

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

// The menus of the window, each with its label and its items' labels.
export function readMenuBar(busEnv) {
  const out = execFileSync('/usr/bin/python3', ['-c', MENU_READER], {
    encoding: 'utf8', timeout: 20000, env: { ...process.env, ...busEnv },
  });
  return JSON.parse(out);
}
