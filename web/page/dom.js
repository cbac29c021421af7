// The page's elements by their ids.
export const $ = (id) => document.getElementById(id);

// A field the user is typing in keeps what they typed until they are done.
export function showValue(id, value) {
  if (document.activeElement !== $(id)) {
    $(id).value = value;
  }
}
