// Stands in for the page while the interface is not built.
const root = document.getElementById('root');
const heading = document.createElement('h1');
heading.textContent = 'Quorvex';
const note = document.createElement('p');
note.textContent = 'The interface has not been built into this program.';
root.append(heading, note);
