// Markdown to sanitised HTML. Player texts keep plain formatting only; team texts keep
// DOMPurify's defaults minus anything that could restyle or cover the launcher or post a form.
// The one form control team texts keep is the disabled check box of a task list item.

import DOMPurify from 'dompurify'
import { marked } from 'marked'

export const userAllowedTags = [
  'p', 'br', 'hr', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'li',
  'strong', 'em', 'del', 'blockquote', 'code', 'pre', 'a',
]
export const userAllowedAttributes = ['href', 'title']

const teamForbiddenTags = ['style', 'form', 'button', 'textarea', 'select']
const teamForbiddenAttributes = ['style']

const NEWS_IMAGE_PATH = /^\/assets\/news\/[a-z0-9-]+\/[0-9a-f]{32}\.(png|jpg|gif|webp)$/

/** The server address of a news image, or null for any other address. */
export function newsImageUrl(address, baseUrl) {
  if (typeof address !== 'string' || !NEWS_IMAGE_PATH.test(address)) return null
  return String(baseUrl).replace(/\/+$/, '') + address
}

const taskBoxAttributes = ['type', 'disabled', 'checked']

// A task list's box ("- [x]") stays, read-only; any other input goes, and a kept box
// carries nothing but its type, disabled and checked.
function keepOnlyTaskBox(input) {
  const isTaskBox = input.getAttribute('type')?.toLowerCase() === 'checkbox' && input.hasAttribute('disabled')
  if (!isTaskBox) {
    input.remove()
    return
  }
  for (const name of input.getAttributeNames()) {
    if (!taskBoxAttributes.includes(name)) input.removeAttribute(name)
  }
  input.setAttribute('type', 'checkbox')
}

/**
 * Renders Markdown. `imageBase` is the server address for news images, or null while
 * it is not known (news images then have no address yet).
 */
export function renderMarkdown(source, { ugc = false, imageBase = null } = {}) {
  const html = marked.parse(source ?? '', { async: false })
  if (ugc) {
    return DOMPurify.sanitize(html, { ALLOWED_TAGS: userAllowedTags, ALLOWED_ATTR: userAllowedAttributes })
  }
  const pointImagesAtServer = (node) => {
    if (node.tagName === 'INPUT') {
      keepOnlyTaskBox(node)
      return
    }
    if (node.tagName !== 'IMG') return
    const url = newsImageUrl(node.getAttribute('src'), imageBase ?? '')
    if (url === null) return
    if (imageBase === null) {
      node.removeAttribute('src')
      return
    }
    node.setAttribute('src', url)
    node.setAttribute('loading', 'lazy')
  }
  // The sanitiser is shared: the hook lives only for this one call.
  DOMPurify.addHook('afterSanitizeAttributes', pointImagesAtServer)
  try {
    return DOMPurify.sanitize(html, { FORBID_TAGS: teamForbiddenTags, FORBID_ATTR: teamForbiddenAttributes })
  } finally {
    DOMPurify.removeHook('afterSanitizeAttributes', pointImagesAtServer)
  }
}
