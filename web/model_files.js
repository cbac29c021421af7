// The page's models/ folder, beside the page: the bundled models its
// index.json lists, and any other file of it by name. The one-file page
// carries the bundled ones in itself instead (tools/one_file_page.mjs puts
// its own module in this one's place).

async function fetchBytes(url) {
  const response = await fetch(url);
  return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
}

// The bundled models, [{ name, bytes }], in the order the list has them.
export async function bundledModels() {
  const response = await fetch('models/index.json');
  const names = response.ok ? await response.json() : [];
  const models = [];
  for (const name of names) {
    const bytes = await fetchBytes('models/' + encodeURIComponent(name));
    if (bytes !== null) {
      models.push({ name, bytes });
    }
  }
  return models;
}

// A file of the folder by its name; null when there is none.
export function pageModel(name) {
  return fetchBytes('models/' + encodeURIComponent(name));
}
