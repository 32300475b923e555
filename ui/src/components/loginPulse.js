// The login glow's pulse: 15 s, ease-in-out, endless; opacity 0.3 -> 0.5 -> 0.3 while the glow
// grows to 110 % and back.
//
// It is stepped by the page once a second instead of running as a CSS animation. The glow is
// soft and faint (at most 5 % of the accent), so no pixel moves by more than about one colour
// level per second even when drawn at every frame: a step a second looks the same, but
// composites the window once instead of 60 times a second, which under software GL is the
// difference between a small fraction of a core and several cores. And WebKitGTK composites
// every frame for as long as a CSS animation exists in a window without focus, even a paused
// one, so there is none.

export const PULSE_PERIOD_MS = 15000
export const PULSE_STEP_MS = 1000

// CSS ease-in-out: cubic-bezier(0.42, 0, 0.58, 1).
function easeInOut(x) {
  const coordinate = (t, p1, p2) => 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t
  let low = 0
  let high = 1
  for (let i = 0; i < 30; i++) {
    const mid = (low + high) / 2
    if (coordinate(mid, 0.42, 0.58) < x) low = mid
    else high = mid
  }
  return coordinate((low + high) / 2, 0, 1)
}

/** The glow's look at `ms` into the pulse: each half of the period eased on its own. */
export function pulseAt(ms) {
  const phase = (((ms % PULSE_PERIOD_MS) + PULSE_PERIOD_MS) % PULSE_PERIOD_MS) / PULSE_PERIOD_MS
  const rising = phase < 0.5
  const eased = easeInOut(rising ? phase * 2 : phase * 2 - 1)
  const amount = rising ? eased : 1 - eased
  return { opacity: 0.3 + 0.2 * amount, scale: 1 + 0.1 * amount }
}

/**
 * Steps the pulse of `element` while `watched()` holds; `update()` is called whenever that may
 * have changed (focus, visibility) and starts or stops the stepping. Time in the pulse only
 * passes while it runs, so it goes on where it rested.
 */
export function pulseStepper(element, watched, { now = () => performance.now() } = {}) {
  let pulsed = 0
  let steppedAt = 0
  let timer = null
  const show = () => {
    const look = pulseAt(pulsed)
    element.style.opacity = String(look.opacity)
    element.style.transform = `scale(${look.scale})`
  }
  const step = () => {
    const at = now()
    pulsed += at - steppedAt
    steppedAt = at
    show()
  }
  show()
  return {
    update() {
      const run = watched()
      if (run && timer === null) {
        steppedAt = now()
        timer = setInterval(step, PULSE_STEP_MS)
      } else if (!run && timer !== null) {
        clearInterval(timer)
        timer = null
      }
    },
    stop() {
      if (timer !== null) clearInterval(timer)
      timer = null
    },
    get running() {
      return timer !== null
    },
  }
}
