// The address follows what the page shows (address.js). The modules below
// it that own a part of that say here when their part changed, and the
// address, which reads them all, looks again.
let follower = () => {};

export function followChanges(listener) {
  follower = listener;
}

export function changed() {
  follower();
}
