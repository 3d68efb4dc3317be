import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/fonts.css';
import './styles/global.css';
import { FileDialogHost } from './components/FileDialogHost';
import { StartView } from './screens/StartView';

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <StartView />
      <FileDialogHost />
    </StrictMode>,
  );
}
