// Runs under jsdom: DOMPurify does not sanitise under happy-dom.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { newsImageUrl, renderMarkdown } from '../../src/markdown.js'
import { installFakeNative, removeFakeNative } from '../support/fakeNative.js'

const HASH = '0123456789abcdef0123456789abcdef'
const NEWS_IMAGE = `/assets/news/launch-day/${HASH}.png`

function parse(html) {
  const box = document.createElement('div')
  box.innerHTML = html
  return box
}

describe('newsImageUrl', () => {
  it.each([
    [NEWS_IMAGE, 'https://s.example//', `https://s.example${NEWS_IMAGE}`],
    [`/assets/news/a1-b/${HASH}.webp`, 'https://s.example', `https://s.example/assets/news/a1-b/${HASH}.webp`],
    [`/assets/news/Launch/${HASH}.png`, 'https://s', null],
    [`/assets/news/launch/${HASH}.jpeg`, 'https://s', null],
    [`/assets/news/launch/${HASH.slice(1)}.png`, 'https://s', null],
    [`/assets/news/launch/${HASH}0.png`, 'https://s', null],
    [`/assets/news/launch/${HASH}.png?x=1`, 'https://s', null],
    [`/assets/news/launch/${HASH.toUpperCase()}.png`, 'https://s', null],
    ['https://elsewhere.example/a.png', 'https://s', null],
    [null, 'https://s', null],
  ])('%s against %s gives %s', (address, base, url) => {
    expect(newsImageUrl(address, base)).toBe(url)
  })
})

describe('user content', () => {
  it.each([
    ['an image', '![bild](https://x.example/a.png)', 'img'],
    ['a table', '| a | b |\n|---|---|\n| 1 | 2 |', 'table, td'],
    ['a task list', '- [x] erledigt', 'input'],
    ['raw html', '<div onclick="x()">a</div><iframe src="https://x"></iframe>', 'div, iframe, [onclick]'],
  ])('drops %s', (_, source, selector) => {
    expect(parse(renderMarkdown(source, { ugc: true })).querySelector(selector)).toBeNull()
  })

  it('keeps links with href and title only and drops javascript: addresses', () => {
    const box = parse(
      renderMarkdown('[gut](https://x.example "Titel") [böse](javascript:alert(1)) <a href="https://y" target="_blank" class="c">y</a>', { ugc: true }),
    )
    const [good, bad, raw] = box.querySelectorAll('a')
    expect(good.getAttribute('href')).toBe('https://x.example')
    expect(good.getAttribute('title')).toBe('Titel')
    expect(bad.hasAttribute('href')).toBe(false)
    expect([...raw.attributes].map((a) => a.name)).toEqual(['href'])
  })

  it('never points images at the server', () => {
    const html = renderMarkdown(`![a](${NEWS_IMAGE})`, { ugc: true, imageBase: 'https://s' })
    expect(html).not.toContain('img')
  })
})

describe('team content', () => {
  it('keeps images and tables but strips handlers and javascript: links', () => {
    const box = parse(
      renderMarkdown('![a](https://x.example/a.png)\n\n| a |\n|---|\n| 1 |\n\n<img src="x.png" onerror="alert(1)"> [x](javascript:alert(1)) <b onclick="y()">b</b>'),
    )
    expect(box.querySelector('img[src="https://x.example/a.png"]')).not.toBeNull()
    expect(box.querySelector('table')).not.toBeNull()
    expect(box.querySelector('[onerror], [onclick]')).toBeNull()
    expect(box.querySelector('a').hasAttribute('href')).toBe(false)
    expect(box.querySelector('b').textContent).toBe('b')
  })

  it('removes styles, forms and form controls', () => {
    const box = parse(
      renderMarkdown(
        '<style>body{display:none}</style><p style="position:fixed;inset:0">Text</p><form action="https://x"><input name="p"><button>Los</button><textarea></textarea><select><option>a</option></select></form>',
      ),
    )
    expect(box.querySelector('style, form, input, button, textarea, select, [style]')).toBeNull()
    expect(box.innerHTML).not.toContain('display:none')
    expect(box.querySelector('p').textContent).toBe('Text')
  })

  it('keeps task list boxes as disabled check boxes with nothing but type, disabled and checked', () => {
    const box = parse(
      renderMarkdown(
        '- [x] erledigt\n- [ ] offen\n\n<input type="checkbox"> <input type="text" disabled> <input type="checkbox" disabled checked name="n" value="v" form="f" formaction="https://x">',
      ),
    )
    const boxes = box.querySelectorAll('input')
    expect([...boxes].map((input) => [input.type, input.disabled, input.checked])).toEqual([
      ['checkbox', true, true],
      ['checkbox', true, false],
      ['checkbox', true, true],
    ])
    expect([...boxes[2].attributes].map((a) => a.name).sort()).toEqual(['checked', 'disabled', 'type'])
  })

  it('points news images at the server, lazily, and leaves other images alone', () => {
    const box = parse(
      renderMarkdown(`![a](${NEWS_IMAGE}) ![b](/assets/news/launch/${HASH}.jpeg) ![c](https://cdn.example/c.png)`, {
        imageBase: 'https://s.example//',
      }),
    )
    const [a, b, c] = box.querySelectorAll('img')
    expect(a.getAttribute('src')).toBe(`https://s.example${NEWS_IMAGE}`)
    expect(a.getAttribute('loading')).toBe('lazy')
    expect(b.getAttribute('src')).toBe(`/assets/news/launch/${HASH}.jpeg`)
    expect(b.hasAttribute('loading')).toBe(false)
    expect(c.getAttribute('src')).toBe('https://cdn.example/c.png')
  })

  it('leaves news images without an address while the server is unknown', () => {
    const img = parse(renderMarkdown(`![a](${NEWS_IMAGE})`)).querySelector('img')
    expect(img.hasAttribute('src')).toBe(false)
  })

  it('does not leave the image hook behind for user content', () => {
    renderMarkdown(`![a](${NEWS_IMAGE})`, { imageBase: 'https://s' })
    const html = renderMarkdown('<a href="https://x">x</a>', { ugc: true })
    expect(html).toBe('<p><a href="https://x">x</a></p>\n')
  })
})

it('keeps a single newline inside the paragraph', () => {
  for (const ugc of [true, false]) {
    const html = renderMarkdown('eins\nzwei', { ugc })
    expect(html).not.toContain('<br')
    expect(parse(html).querySelectorAll('p')).toHaveLength(1)
  }
})

describe('MarkdownText', () => {
  async function mountText(props, handlers = {}) {
    const calls = installFakeNative(window, { 'plugin:opener|open_url': () => null, ...handlers })
    vi.resetModules()
    const { default: MarkdownText } = await import('../../src/components/MarkdownText.vue')
    const wrapper = mount(MarkdownText, { props, attrs: { class: 'prose' }, attachTo: document.body })
    await flushPromises()
    return { wrapper, calls }
  }

  afterEach(() => {
    document.body.innerHTML = ''
    removeFakeNative(window)
    vi.restoreAllMocks()
  })

  it('renders into a markdown container with the host classes', async () => {
    const { wrapper, calls } = await mountText({ source: '**fett**' })
    expect(wrapper.classes()).toEqual(['markdown', 'prose'])
    expect(wrapper.find('strong').text()).toBe('fett')
    expect(calls).toEqual([])
  })

  it('opens links in the system browser instead of navigating', async () => {
    const { wrapper, calls } = await mountText({ source: '[**Seite**](https://quorvel.example/a) und [rel](/b)', ugc: true })
    const click = new MouseEvent('click', { bubbles: true, cancelable: true })
    wrapper.find('strong').element.dispatchEvent(click)
    expect(click.defaultPrevented).toBe(true)
    await wrapper.findAll('a')[1].trigger('click')
    await wrapper.find('p').trigger('click')
    expect(calls).toEqual([
      { cmd: 'plugin:opener|open_url', args: { url: 'https://quorvel.example/a' } },
      { cmd: 'plugin:opener|open_url', args: { url: new URL('/b', document.baseURI).href } },
    ])
  })

  it('asks for the server address once the team text names a news image, and again after a failure', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    let fail = true
    const { wrapper, calls } = await mountText(
      { source: `![a](${NEWS_IMAGE})` },
      { app_website_url: () => (fail ? Promise.reject('offline') : 'https://s.example/') },
    )
    expect(wrapper.find('img').attributes('src')).toBeUndefined()
    expect(console.warn).toHaveBeenCalledWith('Adresse des Servers für Bilder nicht bekannt:', 'offline')
    fail = false
    await wrapper.setProps({ source: `Neu: ![a](${NEWS_IMAGE})` })
    await flushPromises()
    expect(wrapper.find('img').attributes('src')).toBe(`https://s.example${NEWS_IMAGE}`)
    expect(wrapper.find('img').attributes('loading')).toBe('lazy')
    await wrapper.setProps({ source: `Noch einmal: ![a](${NEWS_IMAGE})` })
    await flushPromises()
    expect(calls.filter((c) => c.cmd === 'app_website_url')).toHaveLength(2)
  })

  it('asks for a plain-text mention in team text but never for user text', async () => {
    const team = await mountText({ source: 'Bilder liegen unter /assets/news/.' }, { app_website_url: () => 'https://s' })
    expect(team.calls.map((c) => c.cmd)).toEqual(['app_website_url'])
    team.wrapper.unmount()
    const user = await mountText({ source: `![a](${NEWS_IMAGE}) /assets/news/`, ugc: true }, { app_website_url: () => 'https://s' })
    expect(user.calls).toEqual([])
  })
})
