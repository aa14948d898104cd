// The page against the real commands: the calls a test does not answer itself
// go to a velisk-harness (tests/harness/session.mjs), so that the page meets
// the replies, refusals and progress messages the core gives.
//
//   const core = await harnessCore();
//   const rig = await openStep3({ fallback: core.fallback });
//   core.attach(rig);          // its channel messages reach this rig's page
//   await core.session.ok('load_text', {...});   // the test's own calls
//   ...
//   await rig.close(); await core.close();
import { Session } from '../../harness/session.mjs';
import { rejectWith } from '../rig.mjs';

export async function harnessCore() {
  if (!process.env.VELISK_HARNESS) throw new Error('VELISK_HARNESS is not set: run this test through ctest');
  const session = new Session();
  let rig = null;
  // Messages are handed on in the order the harness wrote them.
  let delivered = Promise.resolve();
  session.onChannel = ({ channel, message }) => {
    const to = rig;
    if (!to) return;
    delivered = delivered.then(() => to.message(channel, message).catch(() => {}));
  };
  return {
    session,
    attach(r) {
      rig = r;
    },
    async fallback(cmd, args) {
      const reply = await session.call(cmd, args ?? {});
      // A command's progress reaches the page before its reply does.
      await delivered;
      if (reply.ok) return reply.result;
      throw rejectWith(reply.error);
    },
    close: () => session.close(),
  };
}
