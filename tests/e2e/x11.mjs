// Keys, pointer moves and window searches under Xvfb, through xdotool.
import { execFileSync } from 'node:child_process';

export function hasXdotool() {
  try {
    execFileSync('xdotool', ['version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

export const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8', timeout: 10000 });
export const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
