// One whole turn as an animated GIF, made as kwo-host render --frames 360
// makes it: a fresh module and instance of its own (this worker, apart from
// the effect's, so the page keeps turning), restored from the page's settings
// block, then one pass after another over a framebuffer cleared to the
// background, each frame added to kwo-host's GIF writer. The page ends this
// worker when it is done, so its memory goes back.
import createOrxModule from './orx.js';

const kModelFolder = '/models/';
const kOut = '/turn.gif';
// Progress every so many frames.
const kProgressStep = 6;

async function makeGif({ model, block, width, height, background, frames, delay }) {
  const module = await createOrxModule({ print: () => {}, printErr: (line) => console.warn(line) });
  module.FS.mkdir(kModelFolder);
  if (model !== null) {
    module.FS.writeFile(kModelFolder + model.name, model.bytes);
  }
  const host = module.PageHost.start();
  if (!host.ok()) {
    return { error: 'the module could not be loaded' };
  }
  host.resize(width, height);
  host.loadSettings(block);
  const gif = new module.GifAnimation(host.width(), host.height());
  for (let n = 1; n <= frames; ++n) {
    host.runPass(background);
    gif.addPass(host);
    if (n % kProgressStep === 0 || n === frames) {
      postMessage({ progress: { done: n, total: frames } });
    }
  }
  const fault = module.writeGif(gif, kOut, delay);
  if (fault !== '') {
    return { error: fault };
  }
  return { bytes: module.FS.readFile(kOut), colorCube: gif.usesColorCube() };
}

onmessage = async ({ data }) => {
  try {
    const result = await makeGif(data);
    postMessage(result, result.bytes ? [result.bytes.buffer] : []);
  } catch (error) {
    postMessage({ error: String(error?.message ?? error) });
  }
};
