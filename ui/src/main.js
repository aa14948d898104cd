// The page's script: everything visible is built from here.
import { boot } from './app/boot.js';

boot();
