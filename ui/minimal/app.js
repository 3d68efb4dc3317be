// A minimal page that proves the round trip through the bridge in either face.

import { invoke } from './bridge.js';

function show(id, text, state) {
  const element = document.getElementById(id);
  element.textContent = text;
  element.className = state;
}

async function fill(id, command, format) {
  try {
    show(id, format(await invoke(command)), 'answered');
  } catch (error) {
    show(id, error instanceof Error ? error.message : String(error), 'failed');
  }
}

fill('startup-trouble', 'startup_trouble', (trouble) => trouble ?? 'なし');
fill('storage-info', 'storage_info', (info) => String(info));
