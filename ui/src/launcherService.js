// The one place where the interface talks to the launcher's commands.

import { Channel, invoke } from './bridge.js'

export const SESSION_EXPIRED_TEXT = 'Sitzung abgelaufen. Bitte melde dich erneut an.'
export const STORED_USER_KEY = 'quorvel_user'

let expiryCallback = null
let currentUser = null
let serverUrlCache = null

/**
 * Invokes a command that uses the player's token. The exact session-expired text calls
 * the registered expiry callback (not awaited); the rejection passes on unchanged.
 */
export async function invokeChecked(cmd, args) {
  try {
    return await invoke(cmd, args)
  } catch (error) {
    if (error === SESSION_EXPIRED_TEXT && expiryCallback) {
      try {
        Promise.resolve(expiryCallback()).catch((callbackError) =>
          console.error('Session expiry handler failed:', callbackError),
        )
      } catch (callbackError) {
        console.error('Session expiry handler failed:', callbackError)
      }
    }
    throw error
  }
}

// A failure as the screens show it: the launcher's text, else the method's own text.
function failure(reason, fallback) {
  let message = ''
  if (typeof reason === 'string') message = reason
  else if (reason instanceof Error) message = reason.message
  else if (reason !== null && reason !== undefined) message = String(reason)
  return new Error(message || fallback)
}

async function call(cmd, args, fallback, checked = true) {
  try {
    return await (checked ? invokeChecked : invoke)(cmd, args)
  } catch (error) {
    throw failure(error, fallback)
  }
}

async function callForNothing(cmd, args, fallback, checked = true) {
  await call(cmd, args, fallback, checked)
}

function storage() {
  try {
    return globalThis.localStorage ?? null
  } catch {
    return null
  }
}

function isStoredUser(value) {
  return (
    value !== null &&
    typeof value === 'object' &&
    !Array.isArray(value) &&
    typeof value.username === 'string' &&
    typeof value.email === 'string'
  )
}

/** The remembered user from local storage, or null. */
export function readStoredUser() {
  const store = storage()
  if (!store) return null
  try {
    const text = store.getItem(STORED_USER_KEY)
    if (!text) return null
    const value = JSON.parse(text)
    // Anything but a user record counts as signed out; the avatar and name need both texts.
    if (!isStoredUser(value)) {
      console.error('Failed to restore stored user:', 'not a user record')
      return null
    }
    return value
  } catch (error) {
    console.error('Failed to restore stored user:', error)
    return null
  }
}

/** Writes the user to local storage, or removes it for null. */
export function persistStoredUser(user) {
  const store = storage()
  if (!store) return
  try {
    if (user) store.setItem(STORED_USER_KEY, JSON.stringify(user))
    else store.removeItem(STORED_USER_KEY)
  } catch (error) {
    console.error('Failed to persist user data:', error)
  }
}

function forgetUser() {
  currentUser = null
  persistStoredUser(null)
}

/** The library's record of one game. */
export function toLibraryGame(game, installed) {
  const cover = game.cover ?? undefined
  return {
    ...game,
    title: game.name,
    coverImage: cover,
    backgroundImage: cover,
    version: installed ? installed.versionName : undefined,
    size: 'Unbekannt',
    totalSizeBytes: undefined,
    isInstalled: Boolean(installed),
    installedVersion: installed ?? undefined,
    isDownloading: false,
    hasUpdate: false,
    downloadedBytes: undefined,
  }
}

/**
 * Install progress as the screens get it. The percentage is passed on as the byte counts give
 * it, above 100 included: the screens keep what they draw within bounds.
 */
export function downloadProgress({ downloadedBytes, totalBytes }) {
  let percentage = 100
  if (totalBytes !== 0) {
    percentage = Math.round((downloadedBytes * 100) / totalBytes)
    if (!Number.isFinite(percentage)) percentage = 0
  }
  return { percentage, downloadedBytes, totalBytes }
}

function trimmedOrNull(text) {
  if (typeof text !== 'string') return null
  const trimmed = text.trim()
  return trimmed === '' ? null : trimmed
}

export const launcherService = {
  async login() {
    try {
      await invoke('api_login_browser')
      const answer = await invoke('api_get_current_user')
      if (!Array.isArray(answer) || typeof answer[0] !== 'string' || typeof answer[1] !== 'string') {
        throw null // a malformed answer shows the fallback text
      }
      const [email, username] = answer
      const user = { id: '1', username, email }
      currentUser = user
      persistStoredUser(user)
      return user
    } catch (error) {
      throw failure(error, 'Anmeldung fehlgeschlagen')
    }
  },

  async logout() {
    try {
      await invoke('api_logout')
      forgetUser()
    } catch (error) {
      console.error('Logout failed:', error)
    }
  },

  onSessionExpired(callback) {
    expiryCallback = callback
  },

  getCurrentUser() {
    return currentUser
  },

  async checkSession() {
    try {
      await invoke('api_check_session')
      return true
    } catch (error) {
      if (error === SESSION_EXPIRED_TEXT) {
        console.warn('Session expired, logging out:', error)
        forgetUser()
        return false
      }
      console.warn('Session validation failed, keeping session:', error)
      return true
    }
  },

  restoreStoredUser() {
    if (!currentUser) currentUser = readStoredUser()
    return currentUser
  },

  async getGames() {
    let games
    let installed
    try {
      ;[games, installed] = await Promise.all([
        invokeChecked('api_get_games'),
        invoke('api_get_installed_versions'),
      ])
    } catch (error) {
      throw failure(error, 'Fehler beim Laden der Spiele')
    }
    return games.map((game) =>
      toLibraryGame(
        game,
        installed.find((record) => record.gameId === game.id),
      ),
    )
  },

  getGameVersions(channel) {
    return call('api_get_game_versions', { channel: channel ?? null }, 'Fehler beim Laden der Spielversionen')
  },

  getUpdateContext() {
    return invoke('app_update_context')
  },

  getVersionHistory(gameId, channel) {
    return call(
      'api_get_version_history',
      { gameId, channel: channel ?? null },
      'Fehler beim Laden des Update-Verlaufs',
    )
  },

  getAvailableChannels() {
    return call('api_get_available_channels', {}, 'Fehler beim Laden der Channels')
  },

  async getManifest(versionSlug) {
    const entries = await call('api_get_manifest', { versionSlug }, 'Fehler beim Laden des Manifests')
    return { entries, totalSize: entries.reduce((sum, entry) => sum + entry.size, 0) }
  },

  setDownloadDirectory(path) {
    return callForNothing(
      'api_set_download_dir',
      { path },
      'Download-Verzeichnis konnte nicht gespeichert werden',
      false,
    )
  },

  getDownloadDirectory() {
    return call('api_get_download_dir', {}, 'Download-Verzeichnis konnte nicht geladen werden', false)
  },

  async installGame(gameId, version, onProgress) {
    const channel = new Channel((message) => {
      if (onProgress) onProgress(downloadProgress(message))
    })
    try {
      await callForNothing(
        'api_install_version',
        { gameId, versionSlug: version.slug, versionName: version.name, onProgress: channel },
        'Fehler beim Installieren des Spiels',
      )
    } finally {
      channel.close()
    }
  },

  launchGame(gameId) {
    return callForNothing('api_launch_game', { gameId }, 'Fehler beim Starten des Spiels')
  },

  listMyFeedback() {
    return call('api_list_my_feedback', {}, 'Feedback konnte nicht geladen werden')
  },

  getMyFeedback(feedbackId) {
    return call('api_get_my_feedback', { feedbackId }, 'Feedback konnte nicht geladen werden')
  },

  sendFeedback(gameId, text) {
    return call('api_send_feedback', { gameId, text }, 'Feedback konnte nicht gesendet werden')
  },

  answerFeedback(feedbackId, body) {
    return call('api_answer_feedback', { feedbackId, body }, 'Antwort konnte nicht gesendet werden')
  },

  markFeedbackRead(feedbackId) {
    return callForNothing(
      'api_mark_feedback_read',
      { feedbackId },
      'Feedback konnte nicht als gelesen markiert werden',
    )
  },

  getNotifications(page, size) {
    return call('api_get_notifications', { page, size }, 'Benachrichtigungen konnten nicht geladen werden')
  },

  countUnreadNotifications() {
    return call('api_count_unread_notifications', {}, 'Benachrichtigungen konnten nicht geladen werden')
  },

  markNotificationRead(notificationId) {
    return callForNothing(
      'api_mark_notification_read',
      { notificationId },
      'Benachrichtigung konnte nicht als gelesen markiert werden',
    )
  },

  markNotificationsRead(gameId = null, kinds = []) {
    return callForNothing(
      'api_mark_notifications_read',
      { gameId, kinds },
      'Benachrichtigungen konnten nicht als gelesen markiert werden',
    )
  },

  getPolls(gameId) {
    return call('api_get_polls', { gameId }, 'Umfragen konnten nicht geladen werden')
  },

  answerPoll(gameId, pollKey, options, comment) {
    return call(
      'api_answer_poll',
      { gameId, pollKey, options, comment: trimmedOrNull(comment) },
      'Antwort konnte nicht gesendet werden',
    )
  },

  dismissPoll(gameId, pollKey) {
    return callForNothing('api_dismiss_poll', { gameId, pollKey }, 'Umfrage konnte nicht ausgeblendet werden')
  },

  getGameNews(gameSlug, page, size) {
    return call(
      'api_get_game_news',
      { gameSlug, page, size },
      'Neuigkeiten konnten nicht geladen werden',
      false,
    )
  },

  getNewsPost(gameSlug, postSlug) {
    return call('api_get_news_post', { gameSlug, postSlug }, 'Beitrag konnte nicht geladen werden', false)
  },

  getRoadmap(gameSlug) {
    return call('api_get_roadmap', { gameSlug }, 'Roadmap konnte nicht geladen werden', false)
  },

  getForum(gameSlug) {
    return call('api_get_forum', { gameSlug }, 'Forum konnte nicht geladen werden', false)
  },

  getForumCategory(gameSlug, category, sort, page, size) {
    return call(
      'api_get_forum_category',
      { gameSlug, category, sort, page, size },
      'Themen konnten nicht geladen werden',
      false,
    )
  },

  getForumThread(gameSlug, threadId, page) {
    return call('api_get_forum_thread', { gameSlug, threadId, page }, 'Thema konnte nicht geladen werden')
  },

  getForumMe(gameSlug) {
    return call('api_get_forum_me', { gameSlug }, 'Forum konnte nicht geladen werden')
  },

  createForumThread(gameSlug, category, title, body) {
    return call(
      'api_create_forum_thread',
      { gameSlug, category, title, body },
      'Thema konnte nicht veröffentlicht werden',
    )
  },

  updateForumThread(gameSlug, threadId, title, body) {
    return call(
      'api_update_forum_thread',
      { gameSlug, threadId, title, body },
      'Thema konnte nicht gespeichert werden',
    )
  },

  deleteForumThread(gameSlug, threadId) {
    return callForNothing('api_delete_forum_thread', { gameSlug, threadId }, 'Thema konnte nicht gelöscht werden')
  },

  replyToForumThread(gameSlug, threadId, body) {
    return call(
      'api_reply_to_forum_thread',
      { gameSlug, threadId, body },
      'Antwort konnte nicht gesendet werden',
    )
  },

  updateForumReply(gameSlug, threadId, replyId, body) {
    return call(
      'api_update_forum_reply',
      { gameSlug, threadId, replyId, body },
      'Antwort konnte nicht gespeichert werden',
    )
  },

  deleteForumReply(gameSlug, threadId, replyId) {
    return callForNothing(
      'api_delete_forum_reply',
      { gameSlug, threadId, replyId },
      'Antwort konnte nicht gelöscht werden',
    )
  },

  voteOnIdea(gameSlug, threadId, voted) {
    return call('api_vote_on_idea', { gameSlug, threadId, voted }, 'Stimme konnte nicht gezählt werden')
  },

  reportForumPost(gameSlug, target, reason, comment) {
    return callForNothing(
      'api_report_forum_post',
      {
        gameSlug,
        threadId: 'threadId' in target ? target.threadId : null,
        replyId: 'replyId' in target ? target.replyId : null,
        reason,
        comment: trimmedOrNull(comment),
      },
      'Meldung konnte nicht gesendet werden',
    )
  },

  async websiteUrl(path) {
    const base = await invoke('app_website_url')
    return base + path
  },

  serverUrl() {
    if (!serverUrlCache) {
      serverUrlCache = invoke('app_website_url').catch((error) => {
        serverUrlCache = null
        throw error
      })
    }
    return serverUrlCache
  },
}

/** The running launcher's version text, e.g. "0.12.0". */
export function getAppVersion() {
  return invoke('plugin:app|version')
}

currentUser = readStoredUser()
