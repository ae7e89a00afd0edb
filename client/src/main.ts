// Kestrum's browser client: draws the forms the server describes and reports what the user
// does. All state lives on the server; a reload or a lost connection redraws from it.
import './styles.css';
import { App } from './app';

const desktop = document.getElementById('k-desktop') ?? document.body.appendChild(document.createElement('div'));
desktop.id = 'k-desktop';
const app = new App(desktop);
(window as any).kestrum = app;
app.start();
