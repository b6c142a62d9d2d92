#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads an iCalendar file from standard input with python3-icalendar, a
parser independent of libical, and prints what it found as JSON: the zones
and every VEVENT and VTODO with the properties the tests compare."""
import json
import sys

from icalendar import Calendar


def when(value):
    if value is None:
        return None
    dt = value.dt
    out = {"value": dt.isoformat(), "date": not hasattr(dt, "hour")}
    tzid = value.params.get("TZID")
    if tzid:
        out["tzid"] = str(tzid)
    return out


def text(component, name):
    value = component.get(name)
    return None if value is None else str(value)


def stamp(component, name):
    value = component.get(name)
    return None if value is None else value.to_ical().decode()


def categories(component):
    found = []
    values = component.get("CATEGORIES")
    if values is None:
        return found
    for value in values if isinstance(values, list) else [values]:
        found.extend(str(c) for c in value.cats)
    return found


def dates(component, name):
    found = []
    values = component.get(name)
    if values is None:
        return found
    for value in values if isinstance(values, list) else [values]:
        found.extend(d.dt.isoformat() for d in value.dts)
    return found


def entry(component):
    alarms = []
    for alarm in component.walk("VALARM"):
        trigger = alarm.get("TRIGGER")
        alarms.append({
            "action": text(alarm, "ACTION"),
            "trigger": trigger.to_ical().decode() if trigger is not None else None,
            "related": str(trigger.params.get("RELATED", "START")) if trigger is not None else None,
        })
    rrule = component.get("RRULE")
    return {
        "kind": component.name,
        "uid": text(component, "UID"),
        "summary": text(component, "SUMMARY"),
        "location": text(component, "LOCATION"),
        "description": text(component, "DESCRIPTION"),
        "categories": categories(component),
        "dtstart": when(component.get("DTSTART")),
        "dtend": when(component.get("DTEND")),
        "due": when(component.get("DUE")),
        "recurrence-id": when(component.get("RECURRENCE-ID")),
        "rrule": rrule.to_ical().decode() if rrule is not None else None,
        "exdate": dates(component, "EXDATE"),
        "transp": text(component, "TRANSP"),
        "busystatus": text(component, "X-MICROSOFT-CDO-BUSYSTATUS"),
        "sequence": int(component.get("SEQUENCE", 0)),
        "last-modified": stamp(component, "LAST-MODIFIED"),
        "dtstamp": stamp(component, "DTSTAMP"),
        "alarms": alarms,
    }


def main():
    calendar = Calendar.from_ical(sys.stdin.buffer.read())
    result = {
        "version": text(calendar, "VERSION"),
        "zones": [str(z.get("TZID")) for z in calendar.walk("VTIMEZONE")],
        "entries": [entry(c) for c in calendar.walk() if c.name in ("VEVENT", "VTODO")],
    }
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
