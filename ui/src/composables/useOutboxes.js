// What the player sent from a game's page: poll answers and dismissals, new feedback and
// answers to the team. The view that sent one (a poll card, the feedback panel, the whole game
// page) is gone as soon as the player picks another tab or game, and Vue drops the events of a
// component that is gone. So the library keeps one outbox per game for as long as it lives:
// each send is on its way, or failed with what the player sent and the failure's text, until
// the next send of the same thing; its outcome reaches whichever view listens at that moment,
// and a change to the player's feedback reaches the library itself.

import { inject, onScopeDispose, provide, reactive } from 'vue'
import { launcherService } from '../launcherService.js'

export const outboxesKey = Symbol('outboxes')

/**
 * The outboxes of all games. `feedbackChanged` runs after a feedback or an answer was sent and
 * after a conversation was marked read, so that the owner reloads the player's feedback.
 * `close()` ends the reports (the owner is gone); sends under way still settle their entries.
 */
export function createOutboxes({ feedbackChanged = () => {} } = {}) {
  const byGame = new Map()
  const listeners = new Set()
  let closed = false
  // One clock for sends and list loads: a load stamped before a send cannot know its outcome.
  let clock = 0
  const stamp = () => ++clock

  const changed = () => {
    if (!closed) feedbackChanged()
  }

  const pollDraft = (draft) => ({ options: [...draft.options], comment: draft.comment })

  function gameOutbox(gameId) {
    // By kind and key: { kind, key, action, state: 'sending' | 'failed', draft, error }.
    const entries = reactive(new Map())
    const slot = (kind, key) => `${kind}:${key}`

    // One send per thing at a time: a second one while the first is on its way is ignored.
    async function send(kind, key, action, draft, request, fallback) {
      const id = slot(kind, key)
      if (entries.get(id)?.state === 'sending') return
      const sentAt = stamp()
      entries.set(id, { kind, key, action, state: 'sending', draft, error: null })
      let outcome
      try {
        const value = await request()
        entries.delete(id)
        outcome = { gameId, kind, key, action, ok: true, value, sentAt }
      } catch (failure) {
        const error = failure?.message || fallback
        entries.set(id, { kind, key, action, state: 'failed', draft, error })
        outcome = { gameId, kind, key, action, ok: false, error, sentAt }
      }
      if (outcome.ok && kind !== 'poll') changed()
      if (!closed) for (const listener of [...listeners]) listener(outcome)
    }

    return {
      /** What was sent of `key` (a poll key, a feedback id, or "new" for new feedback), or null. */
      entry: (kind, key) => entries.get(slot(kind, key)) ?? null,
      failed: (kind) => [...entries.values()].filter((entry) => entry.kind === kind && entry.state === 'failed'),
      /** Forgets a failed send: the player has seen it and left it. */
      discard(kind, key) {
        if (entries.get(slot(kind, key))?.state === 'failed') entries.delete(slot(kind, key))
      },
      answerPoll: (key, draft) =>
        send(
          'poll',
          key,
          'answer',
          pollDraft(draft),
          () => launcherService.answerPoll(gameId, key, [...draft.options], draft.comment),
          'Antwort konnte nicht gesendet werden',
        ),
      dismissPoll: (key, draft) =>
        send(
          'poll',
          key,
          'dismiss',
          pollDraft(draft),
          () => launcherService.dismissPoll(gameId, key),
          'Umfrage konnte nicht ausgeblendet werden',
        ),
      sendFeedback: (text) =>
        send(
          'feedback',
          'new',
          'send',
          { text },
          () => launcherService.sendFeedback(gameId, text.trim()),
          'Feedback konnte nicht gesendet werden',
        ),
      answerFeedback: (feedbackId, text) =>
        send(
          'answer',
          feedbackId,
          'answer',
          { text },
          () => launcherService.answerFeedback(feedbackId, text.trim()),
          'Antwort konnte nicht gesendet werden',
        ),
      markFeedbackRead: (feedbackId) =>
        launcherService.markFeedbackRead(feedbackId).then(changed, (error) =>
          console.warn('Feedback konnte nicht als gelesen markiert werden:', error),
        ),
    }
  }

  return {
    of(gameId) {
      if (!byGame.has(gameId)) byGame.set(gameId, gameOutbox(gameId))
      return byGame.get(gameId)
    },
    stamp,
    /** Hands `listener` the outcome of every send: { gameId, kind, key, action, ok, value, error, sentAt }. */
    listen(listener) {
      listeners.add(listener)
      return () => listeners.delete(listener)
    },
    close() {
      closed = true
    },
  }
}

/** Creates the outboxes of the calling component's lifetime and hands them to everything it holds. */
export function provideOutboxes(options) {
  const outboxes = createOutboxes(options)
  provide(outboxesKey, outboxes)
  onScopeDispose(outboxes.close)
  return outboxes
}

/** The outboxes provided above; a page or panel shown on its own brings its own. */
export function useOutboxes() {
  return inject(outboxesKey, null) ?? provideOutboxes()
}

/** Runs `listener` with each outcome while the calling component lives. */
export function onOutcome(outboxes, listener) {
  onScopeDispose(outboxes.listen(listener))
}
