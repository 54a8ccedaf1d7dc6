#!/usr/bin/python3
"""first_screen.py PAGE: how long headless Chromium takes to show the first
screen of PAGE (a file), as its first contentful paint after the navigation
starts, in 9 loads; prints the median and the interquartile range."""

import os
import statistics
import sys

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    sys.exit(1)

LOADS = 9

options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1280,900", "--mute-audio"):
    options.add_argument(argument)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
try:
    url = "file://" + os.path.abspath(sys.argv[1])
    times = []
    for _ in range(LOADS):
        driver.get("about:blank")
        driver.get(url)
        paint = driver.execute_script("""
            return new Promise(done => {
                const look = () => {
                    const entry = performance.getEntriesByName('first-contentful-paint')[0];
                    entry ? done(entry.startTime) : setTimeout(look, 10);
                };
                look();
            });""")
        times.append(paint)
    quartiles = statistics.quantiles(times, n=4)
    print(f"  the page's first screen in headless Chromium, ms after the navigation starts, {LOADS} loads: "
          f"{statistics.median(times):.0f} (interquartile {quartiles[0]:.0f} to {quartiles[2]:.0f})   (target: under 1000)")
finally:
    driver.quit()
