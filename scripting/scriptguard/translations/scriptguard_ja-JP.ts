<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>QMessageWidget</name>
    <message>
        <source>Open on blocked commands</source>
        <translation>コマンドのブロック時に開く</translation>
    </message>
    <message>
        <source>Auto-Scroll</source>
        <translation>自動スクロール</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;idh_safe_scene_script_execution&quot;&gt;Learn More&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;idh_safe_scene_script_execution&quot;&gt;詳細&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>クリア</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Copy All to Clipboard</source>
        <translation>すべてクリップボードにコピー</translation>
    </message>
    <message>
        <source>Clear Messages</source>
        <translation>メッセージをクリア</translation>
    </message>
</context>
<context>
    <name>QMessageDialog</name>
    <message>
        <source>Security Messages</source>
        <translation>セキュリティ メッセージ</translation>
    </message>
</context>
<context>
    <name>QSafeScriptExecutionStatusBar</name>
    <message>
        <source>SafeScriptExecution</source>
        <translation>安全なスクリプト実行</translation>
    </message>
    <message>
        <source>Opens the Security Preferences dialog.</source>
        <translation>[セキュリティの基本設定]ダイアログを開きます。</translation>
    </message>
    <message>
        <source>Indicates whether any part of the Safe Scene Script Execution feature is enabled.</source>
        <translation>安全なシーン スクリプト実行機能のいずれかが有効かどうかを示します。</translation>
    </message>
    <message>
        <source>Enabled:</source>
        <translation>有効:</translation>
    </message>
    <message>
        <source>Disabled:</source>
        <translation>無効:</translation>
    </message>
    <message>
        <source>Indicates the number of security nofications for the current scene.  These include blocked commands and available updates.</source>
        <translation>現在のシーンのセキュリティ通知の数を示します。ブロックされたコマンドや利用可能な更新が含まれます。</translation>
    </message>
</context>
</TS>
