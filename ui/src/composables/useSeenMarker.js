// A seen marker of one kind for the game page: what local storage holds, and the value it
// had before the current visit moved it forward.

import { ref } from 'vue'
import { isNewerThan, readSeenMarker, writeSeenMarker } from '../helpers.js'

export function useSeenMarker(kind) {
  const marker = ref(null)
  const before = ref(null)

  /** Reads the stored marker of another game; the earlier value is forgotten. */
  function read(gameSlug) {
    marker.value = readSeenMarker(gameSlug, kind)
    before.value = null
  }

  /** Moves the marker to `latest` when that is newer, keeping the old value in `before`. */
  function advance(gameSlug, latest) {
    if (!latest || !isNewerThan(latest, marker.value)) return
    before.value = marker.value
    marker.value = latest
    writeSeenMarker(gameSlug, kind, latest)
  }

  const isNew = (latest) => isNewerThan(latest, marker.value)

  return { marker, before, read, advance, isNew }
}
