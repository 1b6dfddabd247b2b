// What the Node tests share: the project's folders and the two built
// add-ons, loaded from `build/` or the folder ZK_BUILD_DIR names.
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const buildDir = path.resolve(root, process.env.ZK_BUILD_DIR ?? 'build');
export const zelRoot = path.join(root, 'zel-root');

export const addons = {
  analyzer: require(path.join(buildDir, 'analyzer.node')),
  'zel-language-server': require(path.join(buildDir, 'zel-language-server.node')),
};
