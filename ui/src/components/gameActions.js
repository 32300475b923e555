// The game page's version side: the main button's wording, the download figures, the
// start of a game and the lookup of the download size.

import { onBeforeUnmount, ref, watch } from 'vue'
import { formatBytes } from '../helpers.js'
import { launcherService } from '../launcherService.js'
import { clampPercent } from './library.js'

// The launcher's answer to a start while the game still runs.
export const alreadyRunningText = 'Das Spiel läuft bereits'
export const runningCheckMs = 2000

/** The size to show for a game, or null while it is not known. */
export function sizeText(game) {
  if (game.totalSizeBytes === undefined || game.totalSizeBytes === null) {
    return typeof game.size === 'string' && game.size !== '' && game.size !== 'Unbekannt' ? game.size : null
  }
  return formatBytes(game.totalSizeBytes)
}

export function downloadPercent(game) {
  return clampPercent(game.downloadProgress || 0)
}

/** Percentage of the download with up to two decimals, never above 100. */
export function progressPercent(game) {
  if (game.totalSizeBytes > 0) {
    return Math.min(100, Math.round(((game.downloadedBytes ?? 0) / game.totalSizeBytes) * 10000) / 100)
  }
  return downloadPercent(game)
}

export function actionLabel(game, launching) {
  if (launching) return 'Spiel startet...'
  const size = sizeText(game)
  if (game.isDownloading) {
    const downloaded =
      game.downloadedBytes === undefined || game.downloadedBytes === null ? null : formatBytes(game.downloadedBytes)
    if (downloaded !== null && size !== null) return `Lädt herunter... (${downloaded} / ${size})`
    return `Lädt herunter... (${downloadPercent(game)}%)`
  }
  if (game.hasUpdate) return size !== null ? `Update (${size})` : 'Update'
  if (game.isInstalled) return 'Spielen'
  return size !== null ? `Installieren (${size})` : 'Installieren'
}

/** Which look the main button has: play, update or download. */
export function actionKind(game) {
  if (game.isInstalled && !game.hasUpdate) return 'play'
  return game.hasUpdate ? 'update' : 'download'
}

/** The button is off while it is busy, and for every download while another one runs. */
export function actionDisabled(game, launching, downloadActive) {
  if (launching || game.isDownloading) return true
  return downloadActive && actionKind(game) !== 'play'
}

/**
 * State and operations of the action bar for the page's `game` prop. `emit` receives the
 * page's `update` and `install` events.
 */
export function useGameActions(props, emit) {
  const launching = ref(false)
  const launchError = ref(null)
  const sizeLoading = ref(false)
  let sizeSlug = null

  // "Das Spiel läuft bereits" is true only while the game runs: the launcher is asked
  // now and then, and the line goes once no game runs any more.
  let runningCheck = null
  function stopRunningCheck() {
    clearTimeout(runningCheck)
    runningCheck = null
  }
  function checkStillRunning() {
    runningCheck = setTimeout(async () => {
      let running = true
      try {
        running = (await launcherService.getUpdateContext()).gameRunning !== false
      } catch (error) {
        console.warn('Laufendes Spiel nicht abgefragt:', error)
      }
      if (runningCheck === null || launchError.value !== alreadyRunningText) return
      if (running) checkStillRunning()
      else {
        runningCheck = null
        launchError.value = null
      }
    }, runningCheckMs)
  }
  onBeforeUnmount(stopRunningCheck)

  async function startGame() {
    stopRunningCheck()
    launching.value = true
    launchError.value = null
    try {
      await launcherService.launchGame(props.game.id)
    } catch (error) {
      console.error('Fehler beim Starten des Spiels:', error)
      launchError.value = error?.message || 'Spiel konnte nicht gestartet werden'
      if (launchError.value === alreadyRunningText) checkStillRunning()
    } finally {
      launching.value = false
    }
  }

  function runMainAction() {
    if (actionKind(props.game) === 'play') startGame()
    else emit('install', props.game.id)
  }

  async function resolveVersion() {
    const game = props.game
    if (game.currentVersion) return game.currentVersion
    const versions = await launcherService.getGameVersions(game.activeChannel ?? null)
    return versions.find((version) => version.gameId === game.id) ?? null
  }

  // Covers the whole lookup, the version's resolution included, so two never overlap.
  let lookupRunning = false

  let lookedUp = null

  async function lookUpSize() {
    const version = await resolveVersion()
    lookedUp = version
    const game = props.game
    if (!version) {
      // Nothing to install in this channel: the size of the previous channel's version
      // must not stay on the button.
      sizeSlug = null
      if (sizeText(game) !== null) emit('update', { id: game.id, totalSizeBytes: null, size: 'Unbekannt' })
      return
    }
    const sizeKnown =
      game.totalSizeBytes !== undefined && game.totalSizeBytes !== null && sizeText({ size: game.size }) !== null
    if (sizeSlug === version.slug && sizeKnown) return
    sizeLoading.value = true
    try {
      const manifest = await launcherService.getManifest(version.slug)
      emit('update', { id: game.id, totalSizeBytes: manifest.totalSize, size: formatBytes(manifest.totalSize) })
      sizeSlug = version.slug
    } finally {
      sizeLoading.value = false
    }
  }

  async function loadDownloadSize() {
    if (lookupRunning) return
    lookupRunning = true
    lookedUp = null
    try {
      await lookUpSize()
    } catch (error) {
      console.error('Fehler beim Laden der Downloadgröße:', error)
    } finally {
      lookupRunning = false
    }
    // A channel switch during the lookup was dropped as a trigger: catch up with it, so the
    // button never keeps the size of the version it no longer installs.
    const current = props.game.currentVersion?.slug
    if (lookedUp && current !== undefined && current !== lookedUp.slug) loadDownloadSize()
  }

  let sizeGameId = null
  watch(
    [() => props.game.id, () => props.game.currentVersion?.slug],
    ([id]) => {
      if (sizeGameId !== null && sizeGameId !== id) sizeSlug = null
      sizeGameId = id
      loadDownloadSize()
    },
    { immediate: true },
  )

  return { launching, launchError, sizeLoading, startGame, runMainAction, resolveVersion, loadDownloadSize }
}
