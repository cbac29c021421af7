// The page's workers, each a module script beside the page. The one-file
// page starts them from the scripts it carries instead
// (tools/one_file_page.mjs puts its own module in this one's place).
export function startWorker(file) {
  return new Worker(file, { type: 'module' });
}
