// The launcher's self-updater as the update prompt drives it.
//
// Wire shapes (arguments -> answer):
//   plugin:updater|check  {} -> null | { rid, currentVersion, version, date, body }
//   plugin:updater|download_and_install  { rid, onEvent: channel } -> null once installed;
//     the channel gets { event: 'Started', data: { contentLength? } },
//     { event: 'Progress', data: { chunkLength } } and { event: 'Finished' }
//   plugin:process|restart  {} -> null (the launcher ends and starts again)

import { Channel, invoke } from './bridge.js'

/** A newer launcher version, or null. */
export function checkForUpdate() {
  return invoke('plugin:updater|check')
}

/** Downloads, verifies and installs the update; `onEvent` gets each progress event. */
export async function downloadAndInstall(update, onEvent) {
  const channel = new Channel(onEvent)
  try {
    await invoke('plugin:updater|download_and_install', { rid: update.rid, onEvent: channel })
  } finally {
    channel.close()
  }
}

export function restartLauncher() {
  return invoke('plugin:process|restart')
}
