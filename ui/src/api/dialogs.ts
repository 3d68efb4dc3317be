// The open-file and save-file dialogs. In the window they are the system's own (the program
// shows them); in the browser face the page draws one with a path field, since a web page cannot
// learn a path on the user's disk.

import { create } from 'zustand';
import { invokeService, shellFace } from './bridge';

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  filters?: FileFilter[];
}

export interface SaveDialogOptions {
  // The suggested file name.
  defaultPath?: string;
  filters?: FileFilter[];
}

// What the in-page dialog is showing: one request at a time.
export interface FileDialogRequest {
  // Tells one request from the next, so each gets a fresh form.
  id: number;
  kind: 'open' | 'save';
  defaultPath: string;
  filters: FileFilter[];
  answer: (path: string | null) => void;
}

interface FileDialogState {
  request: FileDialogRequest | null;
  show: (request: FileDialogRequest) => void;
  finish: (path: string | null) => void;
}

export const useFileDialog = create<FileDialogState>((set, get) => ({
  request: null,
  show: (request) => {
    // A second request while one is open cancels the first: its caller hears "nothing chosen".
    get().request?.answer(null);
    set({ request });
  },
  finish: (path) => {
    const request = get().request;
    set({ request: null });
    request?.answer(path);
  },
}));

let requests = 0;

function inPage(kind: 'open' | 'save', defaultPath: string, filters: FileFilter[]): Promise<string | null> {
  return new Promise((resolve) => {
    requests += 1;
    useFileDialog.getState().show({ id: requests, kind, defaultPath, filters, answer: resolve });
  });
}

async function native(kind: 'open' | 'save', defaultPath: string, filters: FileFilter[]): Promise<string | null> {
  const path = await invokeService('dialog', { kind, defaultPath, filters });
  return typeof path === 'string' && path !== '' ? path : null;
}

// The chosen path, or null when the user cancelled.
export function openFileDialog(options: OpenDialogOptions = {}): Promise<string | null> {
  const filters = options.filters ?? [];
  return shellFace() === 'window' ? native('open', '', filters) : inPage('open', '', filters);
}

export function saveFileDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  const filters = options.filters ?? [];
  const defaultPath = options.defaultPath ?? '';
  return shellFace() === 'window' ? native('save', defaultPath, filters) : inPage('save', defaultPath, filters);
}
