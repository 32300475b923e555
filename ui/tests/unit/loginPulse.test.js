import { afterEach, describe, expect, it, vi } from 'vitest'
import { PULSE_STEP_MS, pulseAt, pulseStepper } from '../../src/components/loginPulse.js'

describe('login glow pulse', () => {
  afterEach(() => vi.useRealTimers())

  it.each([
    [0, 0.3, 1],
    [3750, 0.4, 1.05],
    [7500, 0.5, 1.1],
    [11250, 0.4, 1.05],
    [15000, 0.3, 1],
    [22500, 0.5, 1.1],
    [1875, 0.3 + 0.2 * 0.1291, 1 + 0.1 * 0.1291],
  ])('at %i ms: opacity %f, scale %f', (ms, opacity, scale) => {
    const look = pulseAt(ms)
    expect(look.opacity).toBeCloseTo(opacity, 3)
    expect(look.scale).toBeCloseTo(scale, 3)
  })

  it('eases in and out: slow at the ends of each half, symmetric around its top', () => {
    expect(pulseAt(375).opacity - 0.3).toBeLessThan(0.2 * 0.025)
    expect(pulseAt(7500 - 375).opacity).toBeCloseTo(pulseAt(7500 + 375).opacity, 6)
  })

  it('steps only while watched, and goes on where it rested', () => {
    vi.useFakeTimers()
    let clock = 0
    let watched = true
    const element = { style: {} }
    const stepper = pulseStepper(element, () => watched, { now: () => clock })
    expect(element.style).toEqual({ opacity: '0.3', transform: 'scale(1)' })
    stepper.update()
    clock += 2 * PULSE_STEP_MS
    vi.advanceTimersByTime(2 * PULSE_STEP_MS)
    const afterTwo = { ...element.style }
    expect(Number(afterTwo.opacity)).toBeCloseTo(pulseAt(2000).opacity, 6)

    watched = false
    stepper.update()
    clock += 60000
    vi.advanceTimersByTime(60000)
    expect(element.style).toEqual(afterTwo)

    watched = true
    stepper.update()
    clock += PULSE_STEP_MS
    vi.advanceTimersByTime(PULSE_STEP_MS)
    expect(Number(element.style.opacity)).toBeCloseTo(pulseAt(3000).opacity, 6)
    stepper.stop()
    expect(stepper.running).toBe(false)
  })
})
