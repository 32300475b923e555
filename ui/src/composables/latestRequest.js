// Loads that can overlap keep only the answer of the newest start: each start raises a
// counter, and an answer, its error and the end of its loading state count only while
// the counter still holds the value of their start.

/**
 * Returns { start, current, drop }: `start()` raises the counter and `current()` only
 * reads it; both return a check that stays true until the next start or `drop()`.
 */
export function latestRequest() {
  let generation = 0
  const checkFor = (value) => () => value === generation
  return {
    start: () => checkFor(++generation),
    current: () => checkFor(generation),
    drop: () => {
      generation += 1
    },
  }
}
