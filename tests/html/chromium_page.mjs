// What both browser tests share: headless Chromium without a network or a profile of its own,
// and a page that records every console error, page error, dialog and request leaving it.

import { chromium } from 'playwright-core';

// Headless Chromium from its executable; playwright gives the launch a fresh profile directory
// and removes it after.
export function launchChromium(executablePath) {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath, headless: true, args });
}

// A new page of the context at a desktop's size, showing the file at `url`; what goes wrong on it
// is pushed to `problems` as one line each, and every request for anything but the file is
// refused.
export async function openWatchedPage(context, url, problems) {
  const page = await context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('dialog', async (dialog) => {
    problems.push(`a script opened a ${dialog.type()} dialog: ${dialog.message()}`);
    await dialog.dismiss();
  });
  await page.route('**/*', (route) => {
    if (route.request().url() === url) return route.continue();
    problems.push(`request left the page: ${route.request().url()}`);
    return route.abort();
  });
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto(url, { waitUntil: 'load' });
  return page;
}
