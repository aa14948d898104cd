# A stand-in for the desktop's settings portal on the test's own session bus:
# org.freedesktop.appearance color-scheme starts at argv[1], and each line read
# on stdin (0, 1 or 2) changes it and signals the change, as the portal does
# when the user picks a style in the desktop's settings. Prints "ready" once
# the portal's name is owned.
import sys

import gi
gi.require_version('Gio', '2.0')
from gi.repository import Gio, GLib

XML = '''
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>'''
SPACE, KEY = 'org.freedesktop.appearance', 'color-scheme'
PATH, IFACE = '/org/freedesktop/portal/desktop', 'org.freedesktop.portal.Settings'

scheme = int(sys.argv[1])
connection = None


def on_call(conn, sender, path, iface, method, params, invocation):
    if method == 'ReadAll':
        invocation.return_value(GLib.Variant('(a{sa{sv}})', ({SPACE: {KEY: GLib.Variant('u', scheme)}},)))
    elif params.unpack() == (SPACE, KEY):
        invocation.return_value(GLib.Variant('(v)', (GLib.Variant('u', scheme),)))
    else:
        invocation.return_dbus_error('org.freedesktop.portal.Error.NotFound', 'no such setting')


def on_property(conn, sender, path, iface, name):
    return GLib.Variant('u', 2)


def on_line(channel, condition):
    global scheme
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    scheme = int(line)
    connection.emit_signal(None, PATH, IFACE, 'SettingChanged',
                           GLib.Variant('(ssv)', (SPACE, KEY, GLib.Variant('u', scheme))))
    connection.flush_sync(None)
    print('changed', flush=True)
    return True


def on_bus(conn, name):
    global connection
    connection = conn
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    conn.register_object(PATH, info, on_call, on_property, None)


def on_name(conn, name):
    print('ready', flush=True)


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, 'org.freedesktop.portal.Desktop', Gio.BusNameOwnerFlags.NONE,
                 on_bus, on_name, lambda *a: loop.quit())
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_line)
loop.run()
