import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import ForumEditor from '../../src/components/ForumEditor.vue'

// The host owns the text: a small v-model stand-in that feeds every update back.
function editor(props = {}) {
  const wrapper = mount(ForumEditor, {
    props: { modelValue: '', ...props, 'onUpdate:modelValue': (text) => wrapper.setProps({ modelValue: text }) },
  })
  return wrapper
}

const tab = (wrapper, label) => wrapper.findAll('[role="tab"]').find((t) => t.text() === label)

describe('ForumEditor', () => {
  it.each([
    [undefined, '0 / 10000'],
    [2000, '0 / 2000'],
    [4000, '0 / 4000'],
  ])('with limit %s an empty editor counts "%s"', (maxlength, counter) => {
    const wrapper = editor(maxlength ? { maxlength } : {})
    expect(wrapper.find('.editor-count').text()).toBe(counter)
    expect(wrapper.find('textarea').attributes('maxlength')).toBe(String(maxlength ?? 10000))
  })

  it('passes rows, placeholder and disabled to the text area; the tabs stay usable', async () => {
    expect(editor().find('textarea').attributes('rows')).toBe('5')
    const wrapper = editor({ rows: 10, placeholder: 'Was meinst du dazu?', disabled: true })
    const area = wrapper.find('textarea')
    expect(area.attributes('rows')).toBe('10')
    expect(area.attributes('placeholder')).toBe('Was meinst du dazu?')
    expect(area.element.disabled).toBe(true)
    await tab(wrapper, 'Vorschau').trigger('click')
    expect(wrapper.find('.editor-preview').exists()).toBe(true)
  })

  it('typing updates the host and the counter counts UTF-16 units', async () => {
    const wrapper = editor()
    await wrapper.find('textarea').setValue('Hallo 👋')
    expect(wrapper.emitted('update:modelValue').at(-1)).toEqual(['Hallo 👋'])
    expect(wrapper.find('.editor-count').text()).toBe('8 / 10000')
  })

  it('shows the rendered text as player content, a blank text as "Noch nichts zu sehen."', async () => {
    const wrapper = editor({ modelValue: '**fett** <img src=x onerror=alert(1)>' })
    expect(tab(wrapper, 'Schreiben').attributes('aria-selected')).toBe('true')
    await tab(wrapper, 'Vorschau').trigger('click')
    expect(tab(wrapper, 'Vorschau').classes()).toContain('active')
    expect(wrapper.find('textarea').exists()).toBe(false)
    const body = wrapper.find('.editor-preview .post-body')
    expect(body.find('strong').text()).toBe('fett')
    expect(body.html()).not.toContain('onerror')

    await wrapper.setProps({ modelValue: '   \n ' })
    expect(wrapper.find('.editor-preview').text()).toBe('Noch nichts zu sehen.')
    await tab(wrapper, 'Schreiben').trigger('click')
    expect(wrapper.find('textarea').element.value).toBe('   \n ')
  })

  it('clearing the text from outside switches the preview back to writing', async () => {
    const wrapper = editor({ modelValue: 'Gesendet' })
    await tab(wrapper, 'Vorschau').trigger('click')
    await wrapper.setProps({ modelValue: '' })
    expect(wrapper.find('textarea').exists()).toBe(true)
    expect(tab(wrapper, 'Schreiben').attributes('aria-selected')).toBe('true')
  })

  it.each([
    [{ key: 'Enter', ctrlKey: true }, 1],
    [{ key: 'Enter', ctrlKey: true, shiftKey: true }, 1],
    [{ key: 'Enter' }, 0],
    [{ key: 'Enter', metaKey: true }, 0],
    [{ key: 'a', ctrlKey: true }, 0],
  ])('keydown %j submits %d times', async (init, count) => {
    const wrapper = editor({ modelValue: 'x' })
    const event = new KeyboardEvent('keydown', { ...init, cancelable: true })
    wrapper.find('textarea').element.dispatchEvent(event)
    expect(wrapper.emitted('submit')?.length ?? 0).toBe(count)
    expect(event.defaultPrevented).toBe(count === 1)
  })

  it('names the samples of the hint line', () => {
    const hint = editor().find('.editor-hint')
    expect(hint.findAll('code').map((c) => c.text())).toEqual(['**fett**', '*kursiv*', '- Liste'])
    expect(hint.text()).toMatch(/^\*\*fett\*\*, \*kursiv\*, - Liste und Links gehen\./)
  })
})
