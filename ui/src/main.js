// The page's script: everything visible is built from here.
import { boot } from './core/boot.js';

boot();
